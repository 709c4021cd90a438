#pragma once
// Reads a text/event-stream as it arrives in pieces: "event:" and "data:" lines, an event
// ending at a blank line. Comments and unknown fields are skipped; lines end in LF, CRLF
// or CR. A line longer than the limit drops the stream's state (the caller reconnects).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Common {

struct StreamEvent {
    std::string name;  // "message" when the event names none
    std::string data;  // its data lines joined by LF
};

class EventStreamParser {
public:
    // The events completed by these bytes, in order; false in `ok` when a line was too long.
    std::vector<StreamEvent> Feed(std::string_view bytes, bool& ok);

    static constexpr size_t maxLineBytes = 16 * 1024 * 1024;

private:
    void Line(std::string_view line, std::vector<StreamEvent>& out);

    std::string partial;
    std::string name;
    std::string data;
    bool hasData = false;
    bool afterCr = false;
};

}  // namespace Common
