/*
 * Rewrites JSON text into the tree's compact form, and finds one member's text inside an object
 * without parsing it. CompactJsonWriter::Make borrows a parser from a pool, lets simdjson parse
 * the text and has Writer walk the result, appending to one string and cutting it back wherever a
 * value turns out empty. Whatever Writer will not judge sets `failed`, and Make then gives no
 * answer. FindMemberText uses no parser: it steps over strings and values by their quotes and
 * brackets, and answers unsure at the first thing out of place.
 */
#include "core/JsonText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "core/DbPath.h"

namespace Core {
namespace {

namespace dom = simdjson::dom;

// Larger values are rare (photos live in the bucket) and would leave a parser holding their
// size for good; they take the slow path.
constexpr size_t largestFastValue = 1024 * 1024;
// Objects with more keys than this are checked for repeated keys by sorting.
constexpr size_t keysScannedInPlace = 24;

// Built at compile time, so checking a key costs one lookup per byte. Bytes from 0x80 up stay
// allowed, which lets UTF-8 keys through.
constexpr std::array<bool, 256> KeyRefusals() {
    std::array<bool, 256> refused{};
    for (int c = 0; c < 0x20; ++c) refused[static_cast<size_t>(c)] = true;
    for (unsigned char c : {'.', '$', '#', '[', ']', '/', '\x7f'}) refused[c] = true;
    return refused;
}
constexpr std::array<bool, 256> keyRefusals = KeyRefusals();

// A key ValidateKey accepts; the text is valid UTF-8 already (simdjson checked it).
bool GoodKey(std::string_view key) {
    if (key.empty() || key.size() > maxKeyBytes) return false;
    for (const char c : key) {
        if (keyRefusals[static_cast<unsigned char>(c)]) return false;
    }
    return true;
}

bool NeedsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Copies the stretches between escapes in one go; `plain` is where the current stretch begins. For
// a"b the quote at 1 first flushes a, then writes its escape and sets `plain` to 2, and the last
// append adds b.
void AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!NeedsEscape(c)) continue;
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default: {
                const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                out.append(escaped, sizeof escaped);
            }
        }
    }
    out.append(text.data() + plain, text.size() - plain);
}

// Writes one parsed document as its compact text. Bails out (returns false from Run) on
// anything the slow path must judge.
class Writer {
public:
    Writer(std::string& out, std::vector<std::string_view>& keys, bool rawStrings, size_t depthAvailable)
        : out(out), keys(keys), rawStrings(rawStrings), depthAvailable(depthAvailable) {}

    // Value written (true) or dropped as empty (false); `failed` tells a bail-out.
    bool Value(dom::element element, size_t depth) {
        switch (element.type()) {
            case dom::element_type::OBJECT:
                // The root is at depth 0 and each bracket adds one, so with `depthAvailable` 0
                // even an empty object is refused while a bare number passes.
                return Object(element.get_object().value_unsafe(), depth + 1);
            case dom::element_type::ARRAY:
                return Array(element.get_array().value_unsafe(), depth + 1);
            case dom::element_type::STRING:
                String(element.get_string().value_unsafe());
                return true;
            case dom::element_type::INT64:
                Integer(element.get_int64().value_unsafe());
                return true;
            // simdjson uses this type only for whole numbers too large for int64.
            case dom::element_type::UINT64:
                Integer(element.get_uint64().value_unsafe());
                return true;
            case dom::element_type::DOUBLE: {
                // nlohmann's own formatting, so the text is the one dump() gives.
                out += nlohmann::ordered_json(element.get_double().value_unsafe()).dump();
                return true;
            }
            case dom::element_type::BOOL:
                out += element.get_bool().value_unsafe() ? "true" : "false";
                return true;
            case dom::element_type::NULL_VALUE:
                return false;
        }
        // Reached only by an element type not handled above.
        failed = true;
        return false;
    }

    bool failed = false;

private:
    bool Object(dom::object object, size_t depth) {
        if (depth > depthAvailable) return Fail();
        const size_t open = out.size();
        // `keys` is a stack shared by the whole walk: this object's names start at `firstKey`, and
        // those of nested objects lie above them until they are done.
        const size_t firstKey = keys.size();
        out += '{';
        bool any = false;
        for (const dom::key_value_pair field : object) {
            // Compared before it is pushed, or the key would find itself.
            if (!GoodKey(field.key) || Repeated(field.key, firstKey)) return Fail();
            keys.push_back(field.key);
            // Taken before the comma, so dropping the member takes its comma and name along. In
            // {"a":null,"b":1} the first member is cut away, `any` stays false, and b is written
            // without a leading comma.
            const size_t mark = out.size();
            if (any) out += ',';
            String(field.key);
            out += ':';
            if (Value(field.value, depth)) {
                any = true;
            } else {
                // False means either dropped or failed; after a failure the half-written text is
                // left as it is, because Make discards it.
                if (failed) return false;
                out.resize(mark);
            }
        }
        // Repeated compares only while fewer than 24 names are held, so from the 25th key on
        // nothing was checked; sorting then covers all the names at once.
        if (keys.size() - firstKey > keysScannedInPlace && RepeatedAmongMany(firstKey)) return Fail();
        // The names must go before the enclosing object continues, or its next key would be
        // compared with this object's too.
        keys.resize(firstKey);
        // An object whose members were all dropped is dropped itself, which can empty its parent
        // in turn: {"a":{"b":null}} vanishes whole.
        if (!any) {
            out.resize(open);
            return false;
        }
        out += '}';
        return true;
    }

    // An array keeps its indexes: a dropped element before a kept one stays as null.
    bool Array(dom::array array, size_t depth) {
        if (depth > depthAvailable) return Fail();
        const size_t open = out.size();
        out += '[';
        // Where the text ends after the last kept element. Zero can stand for none, since the
        // opening bracket is already written and any real end lies beyond it.
        size_t keptEnd = 0;
        bool first = true;
        for (const dom::element element : array) {
            if (!first) out += ',';
            first = false;
            const size_t at = out.size();
            if (Value(element, depth)) {
                keptEnd = out.size();
            } else {
                if (failed) return false;
                out.resize(at);
                out += "null";
            }
        }
        if (keptEnd == 0) {
            out.resize(open);
            return false;
        }
        // Cuts off the nulls after the last kept element: [1,null,2,null] becomes [1,null,2].
        out.resize(keptEnd);
        out += ']';
        return true;
    }

    void String(std::string_view text) {
        out += '"';
        // Without a backslash anywhere in the document no string needs escaping: raw JSON
        // strings hold no quotes and no control characters.
        if (rawStrings)
            out.append(text);
        else
            AppendEscaped(out, text);
        out += '"';
    }

    template <class Number>
    void Integer(Number number) {
        // The longest 64-bit number takes 20 characters, sign included, so to_chars cannot run out
        // of room.
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, number);
        out.append(digits, written.ptr);
    }

    // nlohmann keeps the last value of a repeated key at the first one's place; that is the
    // slow path's to do.
    bool Repeated(std::string_view key, size_t firstKey) const {
        if (keys.size() - firstKey >= keysScannedInPlace) return false;
        return std::find(keys.begin() + static_cast<std::ptrdiff_t>(firstKey), keys.end(), key) != keys.end();
    }

    bool RepeatedAmongMany(size_t firstKey) const {
        // Sorts a copy, which brings equal names next to each other and leaves the stack in its
        // order.
        std::vector<std::string_view> sorted(keys.begin() + static_cast<std::ptrdiff_t>(firstKey), keys.end());
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    }

    bool Fail() {
        failed = true;
        return false;
    }

    std::string& out;
    std::vector<std::string_view>& keys;
    const bool rawStrings;
    const size_t depthAvailable;
};

}  // namespace

// Defined here so that the header needs no simdjson. The names keep their capacity from one use to
// the next.
struct CompactJsonWriter::Parser {
    dom::parser parser;
    std::vector<std::string_view> keys;
};

// Both are defined here, where Parser is complete, because destroying the pool's unique_ptrs
// requires it.
CompactJsonWriter::CompactJsonWriter() = default;
CompactJsonWriter::~CompactJsonWriter() = default;

// A new parser is made only when none is idle, and outside the lock, so the pool grows to the
// largest number in use at once.
std::unique_ptr<CompactJsonWriter::Parser> CompactJsonWriter::Take() {
    {
        std::lock_guard lock(mutex);
        if (!idle.empty()) {
            std::unique_ptr<Parser> parser = std::move(idle.back());
            idle.pop_back();
            return parser;
        }
    }
    return std::make_unique<Parser>();
}

void CompactJsonWriter::Give(std::unique_ptr<Parser> parser) {
    std::lock_guard lock(mutex);
    idle.push_back(std::move(parser));
}

std::optional<CompactJsonText> CompactJsonWriter::Make(std::string_view json, size_t depthAvailable) {
    if (json.size() > largestFastValue) return std::nullopt;
    std::unique_ptr<Parser> parser = Take();
    std::optional<CompactJsonText> result;
    dom::element root;
    // The elements live in the parser's memory, so it goes back to the pool only after Writer has
    // finished. By default simdjson copies the text when it lacks the padding it needs.
    if (parser->parser.parse(json.data(), json.size()).get(root) == simdjson::SUCCESS) {
        CompactJsonText compact;
        compact.text.reserve(json.size() + 32);
        // A walk that failed leaves its names behind, and they point into text the parser has
        // since replaced.
        parser->keys.clear();
        // One search for a backslash decides for all strings of the document whether they can be
        // copied unescaped.
        Writer writer(compact.text, parser->keys, std::memchr(json.data(), '\\', json.size()) == nullptr,
                      depthAvailable);
        const bool kept = writer.Value(root, 0);
        if (!writer.failed) {
            compact.empty = !kept;
            if (!kept) compact.text.clear();
            result = std::move(compact);
        }
    }
    Give(std::move(parser));
    return result;
}

namespace {

constexpr std::array<bool, 256> Structural() {
    std::array<bool, 256> marks{};
    for (unsigned char c : {'"', '{', '}', '[', ']'}) marks[c] = true;
    return marks;
}
constexpr std::array<bool, 256> structural = Structural();

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Gives text.size() when only spaces are left, so callers check the bound before reading.
size_t SkipSpace(std::string_view text, size_t at) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    return at;
}

// From the opening quote at `at`: just past the closing one; npos when the text ends first.
// A quote is escaped when an odd number of backslashes runs up to it.
size_t SkipString(std::string_view text, size_t at) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* from = begin + at + 1;
    while (from < end) {
        const auto* quote = static_cast<const char*>(std::memchr(from, '"', static_cast<size_t>(end - from)));
        if (!quote) return std::string_view::npos;
        const char* run = quote;
        while (run > from && run[-1] == '\\') --run;
        if ((quote - run) % 2 == 0) return static_cast<size_t>(quote - begin) + 1;
        from = quote + 1;
    }
    return std::string_view::npos;
}

// From the first character of a value: just past its end; npos when it is cut short or its
// brackets do not pair.
size_t SkipValue(std::string_view text, size_t at) {
    if (at >= text.size()) return std::string_view::npos;
    const char first = text[at];
    if (first == '"') return SkipString(text, at);
    // A number or word runs up to the next space or punctuation and is not checked, so 12x passes
    // as a value.
    if (first != '{' && first != '[') {
        size_t end = at;
        while (end < text.size() && !IsSpace(text[end]) && text[end] != ',' && text[end] != '}' && text[end] != ']' &&
               text[end] != ':' && text[end] != '"' && text[end] != '{' && text[end] != '[')
            ++end;
        // Nothing before the punctuation means the value is missing, as in {"a":,}.
        return end == at ? std::string_view::npos : end;
    }
    // A plain counter would accept [}, so the kinds of the open brackets are kept as well.
    std::string open;  // the brackets still open, innermost last
    for (size_t i = at; i < text.size(); ++i) {
        if (!structural[static_cast<unsigned char>(text[i])]) continue;
        switch (text[i]) {
            case '"':
                i = SkipString(text, i);
                if (i == std::string_view::npos) return i;
                // SkipString stops just past the closing quote and the loop steps on by one, so
                // without this the next character would be missed.
                --i;
                break;
            case '{':
            case '[':
                open += text[i];
                break;
            case '}':
            case ']':
                if (open.empty() || open.back() != (text[i] == '}' ? '{' : '[')) return std::string_view::npos;
                open.pop_back();
                if (open.empty()) return i + 1;
                break;
            default:
                break;
        }
    }
    return std::string_view::npos;
}

}  // namespace

MemberText FindMemberText(std::string_view object, std::string_view key) {
    constexpr size_t none = std::string_view::npos;
    MemberText found;
    size_t at = SkipSpace(object, 0);
    if (at >= object.size() || object[at] != '{') return found;
    at = SkipSpace(object, at + 1);
    // The empty object is settled here, because the loop demands a key. That also makes a comma
    // before the closing brace unsure.
    if (at < object.size() && object[at] == '}') {
        found.sure = SkipSpace(object, at + 1) == object.size();
        return found;
    }
    while (true) {
        // Returning a fresh MemberText, not `found`, also discards a value that was found earlier
        // in the text.
        if (at >= object.size() || object[at] != '"') return MemberText{};
        const size_t keyEnd = SkipString(object, at);
        if (keyEnd == none) return MemberText{};
        // Leaves out both quotes: in {"id":5} the key starts at 1 and ends before 5, so the name
        // has 5 - 1 - 2 = 2 characters.
        const std::string_view name = object.substr(at + 1, keyEnd - at - 2);
        // An escaped name could spell the wanted key in another way, which a comparison of bytes
        // would miss.
        if (name.find('\\') != std::string_view::npos) return MemberText{};
        at = SkipSpace(object, keyEnd);
        if (at >= object.size() || object[at] != ':') return MemberText{};
        at = SkipSpace(object, at + 1);
        const size_t valueEnd = SkipValue(object, at);
        if (valueEnd == none) return MemberText{};
        if (name == key) {
            // The scan goes on after a match for this reason: a second one makes the answer
            // unsure.
            if (found.value) return MemberText{};
            found.value = object.substr(at, valueEnd - at);
        }
        at = SkipSpace(object, valueEnd);
        if (at >= object.size()) return MemberText{};
        if (object[at] == '}') break;
        if (object[at] != ',') return MemberText{};
        at = SkipSpace(object, at + 1);
    }
    // `at` is on the closing brace, and anything but space after it means the text is not one
    // object.
    found.sure = SkipSpace(object, at + 1) == object.size();
    if (!found.sure) found.value.reset();
    return found;
}

// Escapes on every call, as there is no earlier look for backslashes to rely on here.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    AppendEscaped(out, text);
    out += '"';
}

}  // namespace Core
