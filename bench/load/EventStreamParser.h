#pragma once
// Splits the text of an event stream into events: "event:" and "data:" lines, a blank line
// ending each event (one without data is dropped, as browsers do). Lines may end in LF, CRLF
// or CR; comments (":") and other fields are skipped; several data lines join with LF.
#include <functional>
#include <string>
#include <string_view>

namespace Load {

class EventStreamParser {
public:
    using OnEvent = std::function<void(std::string_view name, std::string_view data)>;

    explicit EventStreamParser(OnEvent onEvent) : onEvent(std::move(onEvent)) {}
    // Takes the next piece of the stream's text, in any split.
    void Feed(std::string_view text);

private:
    void Line(std::string_view line);

    OnEvent onEvent;
    std::string partial;   // a line whose end has not arrived
    bool afterCr = false;  // the last piece ended in CR: an LF that follows belongs to it
    std::string name;
    std::string data;
    bool hasData = false;
};

}  // namespace Load
