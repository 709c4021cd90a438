#pragma once
// The text of an event stream: named events with one line of JSON data each, framed as
// chunks of a chunked HTTP body.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Server {

using SharedText = std::shared_ptr<const std::string>;

std::string EventText(std::string_view name, std::string_view data);

// The first event of a database stream: the whole value at the path ("null" when absent).
std::string PutEvent(const std::optional<std::string>& value);

// One change of the value: a "patch" of the changed top-level children (removed ones as
// null) when an object stays an object, else a "put" of the whole new value.
std::string ChangeEvent(const std::optional<std::string>& before, const std::optional<std::string>& after);
// The same for values the core sent (null when absent); quicker for the tree's own text form.
std::string ChangeEvent(const SharedText& before, const SharedText& after);

std::string Chunk(std::string_view data);
inline constexpr std::string_view lastChunk = "0\r\n\r\n";

// The chunks of database events, each made once for all the streams that show the same
// change: streams of one path are sent the same strings by the core, so a change is known by
// the two strings' addresses (held here, so they cannot be reused while remembered).
class SharedEvents {
public:
    SharedText First(const SharedText& value);
    SharedText Change(const SharedText& before, const SharedText& after);

private:
    struct Entry {
        bool first = false;
        SharedText before;
        SharedText after;
        SharedText chunk;
    };
    SharedText Remembered(bool first, const SharedText& before, const SharedText& after);
    SharedText Remember(bool first, const SharedText& before, const SharedText& after, std::string chunk);

    static constexpr size_t kept = 64;
    std::mutex mutex;
    std::vector<Entry> entries;  // a ring of the latest
    size_t next = 0;
};

}  // namespace Server
