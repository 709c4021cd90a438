/*
 * Builds the server-sent events that tell a listener of a value and its changes, and frames them
 * as HTTP chunks. A change goes out as a "patch" of the differing top-level members, or as a "put"
 * of the whole value when either side is absent or not an object, or nothing stayed the same. For
 * shared texts the difference is found by slicing the text, with full parsing as the fallback.
 * SharedEvents remembers finished chunks under its mutex, so listeners to the same change can
 * share one.
 */
#include "server/EventStream.h"

#include <nlohmann/json.hpp>

namespace Server {
namespace {

using Json = nlohmann::ordered_json;

// `dataJson` is pasted in unescaped, so it must already be JSON: 1 gives {"path":"/","data":1}.
std::string PathData(std::string_view kind, std::string_view dataJson) {
    std::string data = "{\"path\":\"/\",\"data\":";
    data.append(dataJson);
    data.push_back('}');
    return EventText(kind, data);
}

std::string Put(const std::string* value) { return PathData("put", value ? std::string_view(*value) : "null"); }

// From {"a":1,"b":2} to {"a":1,"c":3}, "a" is kept, "c" is new and "b" is gone, so the patch
// carries {"c":3,"b":null}. The null tells the listener to remove the child.
std::string ChangeOfParsed(std::string_view before, const std::string& after) {
    const Json old = Json::parse(before, nullptr, false);
    const Json now = Json::parse(after, nullptr, false);
    if (!old.is_object() || !now.is_object()) return Put(&after);
    Json changes = Json::object();
    size_t kept = 0;
    for (const auto& [key, value] : now.items()) {
        const auto found = old.find(key);
        if (found != old.end() && *found == value) {
            ++kept;
        } else {
            changes[key] = value;
        }
    }
    for (const auto& [key, value] : old.items()) {
        if (!now.contains(key)) changes[key] = nullptr;
    }
    // Nothing left unchanged: the whole value says it as well and more simply.
    if (kept == 0) return Put(&after);
    return PathData("patch", changes.dump());
}

// Both are views into the text that was split, so a Member must not outlive it.
struct Member {
    std::string_view key;    // quoted, as written
    std::string_view value;  // as written
};

// The end of the string that starts at `at` (a quote), past its closing quote.
size_t StringEnd(std::string_view text, size_t at) {
    // A backslash also skips the character after it, so an escaped quote does not end the string.
    // Without a closing quote the result is npos.
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::string_view::npos;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The end of the value that starts at `at`, in compact text.
size_t ValueEnd(std::string_view text, size_t at) {
    if (at >= text.size() || IsSpace(text[at])) return std::string_view::npos;
    if (text[at] == '"') return StringEnd(text, at);
    if (text[at] != '{' && text[at] != '[') {
        // Numbers, true, false and null run up to the next delimiter. Ending at a space is allowed
        // here, but SplitObject then finds neither a comma nor a brace and gives up.
        const size_t end = text.find_first_of(",}] \t\n\r", at);
        return end == at ? std::string_view::npos : end;
    }
    size_t depth = 0;
    for (size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Strings are jumped over whole, so brackets inside them do not count. StringEnd
            // points past the quote and the loop adds one, hence the step back.
            i = StringEnd(text, i);
            if (i == std::string_view::npos) return i;
            --i;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// The top-level members of an object written compactly (as the tree's text form is: as
// nlohmann dumps it), with keys free of escapes. False for anything else; the caller
// parses instead.
bool SplitObject(std::string_view text, std::vector<Member>& members) {
    // For {"a":1,"b":2} the first key ends at 4, its value is the text from 5 to 6, and the comma
    // there moves `at` to 7. The text ends with a brace, so a comma is never its last character
    // and `at` stays in range. On false, `members` may hold a partial result.
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return false;
    if (text.size() == 2) return true;
    size_t at = 1;
    while (true) {
        if (text[at] != '"') return false;
        const size_t keyEnd = StringEnd(text, at);
        if (keyEnd == std::string_view::npos || keyEnd >= text.size() || text[keyEnd] != ':') return false;
        const std::string_view key = text.substr(at, keyEnd - at);
        // One key can be written in several ways with escapes, and keys are compared here as text.
        if (key.find('\\') != std::string_view::npos) return false;
        const size_t valueEnd = ValueEnd(text, keyEnd + 1);
        if (valueEnd == std::string_view::npos || valueEnd >= text.size()) return false;
        members.push_back(Member{key, text.substr(keyEnd + 1, valueEnd - keyEnd - 1)});
        if (text[valueEnd] == '}') return valueEnd + 1 == text.size();
        if (text[valueEnd] != ',') return false;
        at = valueEnd + 1;
    }
}

const Member* Find(const std::vector<Member>& members, std::string_view key) {
    for (const Member& member : members) {
        if (member.key == key) return &member;
    }
    return nullptr;
}

// With a repeated key, a lookup by text would find just the first one; parsing leaves a single
// value per key, so the caller falls back to that.
bool Repeats(const std::vector<Member>& members) {
    for (size_t i = 0; i < members.size(); ++i) {
        for (size_t j = i + 1; j < members.size(); ++j) {
            if (members[i].key == members[j].key) return true;
        }
    }
    return false;
}

}  // namespace

// The data must be free of line breaks, since only its first line would carry the "data:" field.
// The blank line ends the event.
std::string EventText(std::string_view name, std::string_view data) {
    std::string text = "event: ";
    text += name;
    text += "\ndata: ";
    text += data;
    text += "\n\n";
    return text;
}

std::string PutEvent(const std::optional<std::string>& value) { return Put(value ? &*value : nullptr); }

std::string ChangeEvent(const std::optional<std::string>& before, const std::optional<std::string>& after) {
    if (!before || !after) return Put(after ? &*after : nullptr);
    return ChangeOfParsed(*before, *after);
}

std::string ChangeEvent(const SharedText& before, const SharedText& after) {
    if (!before || !after) return Put(after.get());
    std::vector<Member> old;
    std::vector<Member> now;
    if (!SplitObject(*before, old) || !SplitObject(*after, now) || Repeats(old) || Repeats(now)) {
        return ChangeOfParsed(*before, *after);
    }
    std::string changes = "{";
    size_t kept = 0;
    // A size above 1 means something follows the opening brace, so the comma is left out only
    // before the first member.
    const auto add = [&changes](std::string_view key, std::string_view value) {
        if (changes.size() > 1) changes += ',';
        changes.append(key);
        changes += ':';
        changes.append(value);
    };
    for (const Member& member : now) {
        const Member* found = Find(old, member.key);
        // The same text is the same value; different texts are compared as nlohmann does
        // (1 and 1.0 are one number) and written as it writes them.
        if (found && found->value == member.value) {
            ++kept;
            continue;
        }
        const Json value = Json::parse(member.value, nullptr, false);
        // SplitObject checks the outline only, so a member such as 1x gets this far; the parsing
        // path then sends the whole value.
        if (value.is_discarded()) return ChangeOfParsed(*before, *after);
        if (found && Json::parse(found->value, nullptr, false) == value)
            ++kept;
        else
            add(member.key, value.dump());
    }
    for (const Member& member : old) {
        if (!Find(now, member.key)) add(member.key, "null");
    }
    // From {"a":1} to {"a":2} nothing is kept, so the whole value goes out as a put.
    if (kept == 0) return Put(after.get());
    changes += '}';
    return PathData("patch", changes);
}

std::string Chunk(std::string_view data) {
    static constexpr char hex[] = "0123456789abcdef";
    char digits[2 * sizeof(size_t)];
    size_t count = 0;
    // Digits come out lowest first and are then written in reverse: 26 bytes give a, then 1, and
    // so "1a". The `count == 0` test makes an empty text print "0", which in chunked coding ends
    // the body.
    for (size_t n = data.size(); n > 0 || count == 0; n /= 16) digits[count++] = hex[n % 16];
    std::string text;
    text.reserve(count + data.size() + 4);
    while (count > 0) text.push_back(digits[--count]);
    text += "\r\n";
    text += data;
    text += "\r\n";
    return text;
}

SharedText SharedEvents::First(const SharedText& value) {
    if (SharedText chunk = Remembered(true, nullptr, value)) return chunk;
    return Remember(true, nullptr, value, Chunk(Put(value.get())));
}

// The event is built outside the lock, so two threads may both build the same one; their texts are
// equal, and the cost is a duplicate entry.
SharedText SharedEvents::Change(const SharedText& before, const SharedText& after) {
    if (SharedText chunk = Remembered(false, before, after)) return chunk;
    return Remember(false, before, after, Chunk(ChangeEvent(before, after)));
}

SharedText SharedEvents::Remembered(bool first, const SharedText& before, const SharedText& after) {
    // An absent value has no address to know it by.
    if (!after) return nullptr;
    std::lock_guard lock(mutex);
    for (const Entry& entry : entries) {
        // Compares addresses, not contents: equal text in another object is a miss. The entries
        // hold on to their texts, so an address cannot be reused while it serves as a key.
        if (entry.first == first && entry.after == after && entry.before == before) return entry.chunk;
    }
    return nullptr;
}

SharedText SharedEvents::Remember(bool first, const SharedText& before, const SharedText& after, std::string chunk) {
    auto shared = std::make_shared<const std::string>(std::move(chunk));
    if (!after) return shared;
    std::lock_guard lock(mutex);
    Entry entry{first, before, after, shared};
    // Grows up to `kept` entries, then replaces them in turn, which bounds both the memory and the
    // search.
    if (entries.size() < kept) {
        entries.push_back(std::move(entry));
    } else {
        entries[next] = std::move(entry);
        next = (next + 1) % kept;
    }
    return shared;
}

}  // namespace Server
