// The backend core's tree against a model of it: a map from paths to leaf values. Writes
// replace everything at and below their path; a value that ends up empty deletes; writing
// below a leaf replaces the leaf, deleting below one changes nothing; a bad key or text that
// is not UTF-8 is refused and changes nothing. After every step each read, and each
// subscription's latest notification, agrees with the model.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "FuzzCore.h"
#include "FuzzInput.h"
#include "common/Utf8.h"

namespace {

using Json = nlohmann::json;
using Path = std::vector<std::string>;

// The first seven keys pass GoodKey and the other seven fail it. The list is short so that random
// paths often meet, which is what makes writes land on, above and below each other.
const char* const keys[] = {"A", "B", "c", "0", "1", "x y", "\xc3\xa9",
                            // refused:
                            "", "a.b", "\xcd", "k\x01", "$", "[", "\xed\xa0\x80"};
const char* const texts[] = {"", "text", "\xc3\xa9t\xc3\xa9", "\xff", "a\"b"};

// Must agree with the core's own rule, because the target expects a refusal exactly when this
// returns false. The loop uses unsigned char, as a signed one would make bytes from 0x80 up
// negative and so smaller than 0x20.
bool GoodKey(const std::string& key) {
    if (key.empty() || !Common::IsValidUtf8(key)) return false;
    for (unsigned char c : key) {
        if (c < 0x20 || c == 0x7f || c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/') return false;
    }
    return true;
}

// A value as JSON text, built by hand so that text which is not UTF-8 reaches the core;
// `good` turns false when the core must refuse it.
std::string MakeValue(FuzzInput& in, int depth, bool& good) {
    // At depth 0 the choice stops at 4, which leaves out the object with children and so ends the
    // recursion.
    switch (in.Pick(depth > 0 ? 6 : 5)) {
        case 0:
            return "null";
        case 1:
            return std::to_string(static_cast<int>(in.Byte()) - 100);
        case 2:
            return in.Flip() ? "true" : "false";
        case 3: {
            const std::string text = texts[in.Pick(std::size(texts))];
            if (!Common::IsValidUtf8(text)) good = false;
            std::string quoted = "\"";
            // The quote is the one character in texts that is escaped; the other bytes go in raw.
            for (char c : text) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
            return quoted + "\"";
        }
        case 4:
            return "{}";
        default: {
            std::string object = "{";
            const size_t children = 1 + in.Pick(3);
            std::vector<std::string> seen;
            for (size_t i = 0; i < children; ++i) {
                const std::string key = keys[in.Pick(std::size(keys))];
                // A repeated key is skipped, since the expected result would otherwise depend on
                // which of the two values a parser keeps.
                if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
                seen.push_back(key);
                // A bad key spoils the whole value, even when what it holds is null and would have
                // been dropped.
                if (!GoodKey(key)) good = false;
                if (object.size() > 1) object += ",";
                object += "\"" + key + "\":" + MakeValue(in, depth - 1, good);
            }
            return object + "}";
        }
    }
}

// Empty keys are kept: {"A", "", "B"} gives "A//B", a path the core has to refuse.
std::string Joined(const Path& path) {
    std::string text;
    for (size_t i = 0; i < path.size(); ++i) text += (i == 0 ? "" : "/") + path[i];
    return text;
}

// Compares whole keys, not characters, and a path counts as its own prefix.
bool StartsWith(const Path& path, const Path& prefix) {
    return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

class Model {
public:
    // What lies at and below the path goes first, whatever is written. With A = 5, deleting A/B
    // leaves A alone, whereas writing A/B = 1 removes the leaf A, because a node cannot be both a
    // value and a parent.
    void Set(const Path& path, const Json& value) {
        std::map<Path, Json> leaves;
        Flatten(path, value, leaves);
        std::erase_if(this->leaves, [&](const auto& leaf) { return StartsWith(leaf.first, path); });
        if (leaves.empty()) return;  // a delete: a leaf above stays
        std::erase_if(this->leaves, [&](const auto& leaf) { return StartsWith(path, leaf.first); });
        // merge skips paths that are already present, but the first erase has removed those that
        // could clash.
        this->leaves.merge(leaves);
    }

    // Returns the leaf at the path, or an object rebuilt from the leaves below it, or nothing.
    // With A/B/c = 1, reading A gives {"B":{"c":1}}.
    std::optional<Json> Get(const Path& path) const {
        std::optional<Json> value;
        for (const auto& [leafPath, leaf] : leaves) {
            if (!StartsWith(leafPath, path)) continue;
            if (leafPath.size() == path.size()) return leaf;
            if (!value) value = Json::object();
            Json* node = &*value;
            // Walks the keys between the path and the last one, creating objects as needed. This
            // can't run into a plain value, as no leaf lies below another.
            for (size_t i = path.size(); i + 1 < leafPath.size(); ++i) node = &(*node)[leafPath[i]];
            (*node)[leafPath.back()] = leaf;
        }
        return value;
    }

private:
    // Null and empty objects yield no leaf, so {"B":null} flattens to nothing and Set treats it as
    // a delete. Empty text does count as a leaf.
    static void Flatten(const Path& at, const Json& value, std::map<Path, Json>& out) {
        if (value.is_object()) {
            for (const auto& [key, child] : value.items()) {
                Path below = at;
                below.push_back(key);
                Flatten(below, child, out);
            }
        } else if (!value.is_null()) {
            out[at] = value;
        }
    }

    // No path here is a prefix of another; Set keeps this true and Get depends on it.
    std::map<Path, Json> leaves;
};

// Absent stays distinct from a JSON null. Comparing parsed values leaves key order and spacing out
// of the comparison, and text that does not parse is itself a finding.
std::optional<Json> Parsed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    Json value = Json::parse(*text, nullptr, false);
    FUZZ_CHECK(!value.is_discarded());
    return value;
}

// Three of these lie inside each other, so one write at A/B can concern all three.
const Path watched[] = {{"A"}, {"A", "B"}, {"A", "B", "c"}, {"B", "0"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const std::unique_ptr<Core::BackendCore> opened = OpenFuzzCore();
    Core::BackendCore& core = *opened;
    const Core::Identity admin = Core::Identity::Admin();

    // Starts with no values, which matches the empty model. The callbacks write into this vector
    // by index, so it keeps its size from here on.
    std::vector<std::optional<std::string>> notified(std::size(watched));
    for (size_t i = 0; i < std::size(watched); ++i) {
        auto subscribed = core.Subscribe(admin, Joined(watched[i]),
                                         [&notified, i](const std::optional<std::string>& v) { notified[i] = v; });
        FUZZ_CHECK(subscribed.Ok());
    }

    // MV_FUZZ_TRACE=1 prints each step, to read a finding.
    static const bool trace = std::getenv("MV_FUZZ_TRACE") != nullptr;
    Model model;
    // Stops when the bytes run out, as every later choice would be 0.
    for (int step = 0; step < 64 && !in.Empty(); ++step) {
        const bool write = in.Pick(3) != 0;
        Path path;
        bool good = true;
        const size_t depth = 1 + in.Pick(4);
        for (size_t i = 0; i < depth; ++i) {
            path.push_back(keys[in.Pick(std::size(keys))]);
            if (!GoodKey(path.back())) good = false;
        }
        if (write) {
            // Continues with the flag from the path, so a good value under a bad path is still
            // expected to be refused.
            const std::string value = MakeValue(in, 2, good);
            const Core::Status status = core.Set(admin, Joined(path), value);
            if (trace) {
                std::fprintf(stderr, "set %s %s -> %s\n", Joined(path).c_str(), value.c_str(), status.error.c_str());
            }
            // Checks both directions: a bad write that is accepted is as much a finding as a good
            // one that is refused.
            FUZZ_CHECK(status.Ok() == good);
            if (good) model.Set(path, Json::parse(value));
        } else {
            const auto read = core.Get(admin, Joined(path));
            if (trace) {
                std::fprintf(stderr, "get %s -> %s %s\n", Joined(path).c_str(), read.value.value_or("absent").c_str(),
                             read.error.c_str());
            }
            FUZZ_CHECK(read.Ok() == good);
            if (good) FUZZ_CHECK(Parsed(read.value) == model.Get(path));
        }
        // Runs after reads and refused writes too, so a notification for a change that did not
        // happen is caught. It also requires notifications to have arrived by the time Set
        // returns.
        for (size_t i = 0; i < std::size(watched); ++i) FUZZ_CHECK(Parsed(notified[i]) == model.Get(watched[i]));
    }
    return 0;
}
