#pragma once
// Readable, stable names for parameterised tests. Header only: every test program has
// tests/ on its include path, linked to the support library or not.
#include <cctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace TestSupport {

// A test name made of the text's letters and digits. The characters that tell paths,
// addresses and numbers apart are spelt out ("/" Slash, "." Dot, "@" At, "-" Minus, "+" Plus,
// "$" Dollar, "#" Hash, "[" Open, "]" Close, control characters Ctrl, bytes past ASCII as
// X and two hex digits: "\xcd" XCD); any other character
// starts a new word with a capital: "u1 reads PlayerData/u1" → "U1ReadsPlayerDataSlashU1".
// Nothing left gives "Empty".
inline std::string CaseName(std::string_view text) {
    std::string name;
    bool wordStart = true;
    auto add = [&](std::string_view word) {
        name += word;
        wordStart = true;
    };
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) && u < 0x80) {
            name += wordStart ? static_cast<char>(std::toupper(u)) : c;
            wordStart = false;
            continue;
        }
        switch (c) {
            case '/':
                add("Slash");
                break;
            case '.':
                add("Dot");
                break;
            case '@':
                add("At");
                break;
            case '-':
                add("Minus");
                break;
            case '+':
                add("Plus");
                break;
            case '$':
                add("Dollar");
                break;
            case '#':
                add("Hash");
                break;
            case '[':
                add("Open");
                break;
            case ']':
                add("Close");
                break;
            default:
                if (u < 0x20 || u == 0x7f) {
                    add("Ctrl");
                } else if (u >= 0x80) {
                    static constexpr char hex[] = "0123456789ABCDEF";
                    add(std::string{'X', hex[u >> 4], hex[u & 15]});
                } else {
                    wordStart = true;
                }
        }
    }
    return name.empty() ? "Empty" : name;
}

// Name generator for INSTANTIATE_TEST_SUITE_P: the parameter as it prints (its PrintTo), by
// CaseName.
struct PrintedName {
    template <class T>
    std::string operator()(const testing::TestParamInfo<T>& info) const {
        return CaseName(testing::PrintToString(info.param));
    }
};

}  // namespace TestSupport
