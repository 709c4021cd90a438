/*
 * Cuts incoming text into lines and gathers their fields until a blank line hands the event to the
 * callback. Both an unfinished line and an unfinished event survive between calls to Feed.
 */
#include "load/EventStreamParser.h"

namespace Load {

void EventStreamParser::Feed(std::string_view text) {
    // A CRLF split between two pieces would otherwise yield an extra blank line and end the event
    // early. An empty piece also clears the flag.
    if (afterCr && !text.empty() && text.front() == '\n') text.remove_prefix(1);
    afterCr = false;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            partial.append(text);
            return;
        }
        if (partial.empty()) {
            // A line wholly inside this piece is parsed in place, without a copy.
            Line(text.substr(0, end));
        } else {
            partial.append(text.substr(0, end));
            const std::string line = std::move(partial);
            partial.clear();
            Line(line);
        }
        const bool cr = text[end] == '\r';
        text.remove_prefix(end + 1);
        if (cr) {
            if (text.empty())
                afterCr = true;
            else if (text.front() == '\n')
                text.remove_prefix(1);
        }
    }
}

void EventStreamParser::Line(std::string_view line) {
    if (line.empty()) {
        // The views passed on point into members cleared right after, so the callback must copy
        // what it keeps.
        if (hasData) onEvent(name.empty() ? std::string_view("message") : name, data);
        name.clear();
        data.clear();
        hasData = false;
        return;
    }
    if (line.front() == ':') return;
    const size_t colon = line.find(':');
    const std::string_view field = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    // Only one space is dropped: "data:  x" yields " x".
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (field == "event") {
        name = value;
    } else if (field == "data") {
        if (hasData) data += '\n';
        data.append(value);
        hasData = true;
    }
}

}  // namespace Load
