#pragma once
// Internal: values as the tree stores them, in their text form: compact JSON exactly as
// nlohmann's dump() writes it, with nulls, empty objects and empty arrays dropped as Prune
// drops them. Made straight from a client's text with simdjson, several times faster than
// parsing into nlohmann and dumping, which matters on every write. Text this writer cannot
// vouch for (not JSON, not UTF-8, too deep, a bad or repeated key, a number out of range)
// gets no answer: the caller parses it the slow way, which also finds the error to report.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

// A value's text as the tree keeps it: compact, its keys in the order they were written.
struct CompactJsonText {
    bool empty = false;  // the whole value was dropped: writing it removes the path
    std::string text;    // when not empty
};

// Several threads prepare writes at once; each takes a parser of its own from here.
class CompactJsonWriter {
public:
    CompactJsonWriter();
    ~CompactJsonWriter();
    CompactJsonWriter(const CompactJsonWriter&) = delete;
    CompactJsonWriter& operator=(const CompactJsonWriter&) = delete;

    // `depthAvailable` bounds the nesting of brackets, as ParseValue does.
    std::optional<CompactJsonText> Make(std::string_view json, size_t depthAvailable);

private:
    struct Parser;
    std::unique_ptr<Parser> Take();
    void Give(std::unique_ptr<Parser> parser);

    std::mutex mutex;
    std::vector<std::unique_ptr<Parser>> idle;
};

// Where the value of one member of a JSON object lies in the object's text, found by a scan
// that follows strings and brackets only, so a record's one field is read without parsing the
// rest. The values are not checked: the member's own text is the caller's to parse.
struct MemberText {
    // False when the scan cannot tell: the text is no object, is cut short or unbalanced,
    // holds the key twice or a key written with an escape. The caller parses it whole.
    bool sure = false;
    std::optional<std::string_view> value;  // none: the object has no such member
};
MemberText FindMemberText(std::string_view object, std::string_view key);

// Appends `text` as a JSON string, quoted and escaped as nlohmann's dump() does it.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace Core
