/*
 * Cuts incoming bytes into lines and folds those lines into events, keeping the unfinished line
 * and the unfinished event between calls, so a piece may end anywhere, even between the CR and the
 * LF of one line ending.
 */
#include "common/EventStreamParser.h"

namespace Common {

std::vector<StreamEvent> EventStreamParser::Feed(std::string_view bytes, bool& ok) {
    ok = true;
    std::vector<StreamEvent> out;
    for (const char c : bytes) {
        if (afterCr) {
            afterCr = false;
            if (c == '\n') continue;  // the LF of a CRLF
        }
        if (c == '\n' || c == '\r') {
            afterCr = c == '\r';
            Line(partial, out);
            partial.clear();
            continue;
        }
        partial.push_back(c);
        // Events completed earlier in this piece are still returned; the rest of its bytes are
        // dropped.
        if (partial.size() > maxLineBytes) {
            partial.clear();
            name.clear();
            data.clear();
            hasData = false;
            ok = false;
            return out;
        }
    }
    return out;
}

void EventStreamParser::Line(std::string_view line, std::vector<StreamEvent>& out) {
    if (line.empty()) {
        // An event name without data still makes an event, while blank lines in a row make none.
        if (hasData || !name.empty()) out.push_back(StreamEvent{name.empty() ? "message" : name, data});
        name.clear();
        data.clear();
        hasData = false;
        return;
    }
    if (line.front() == ':') return;
    const size_t colon = line.find(':');
    std::string_view field = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    // One space after the colon is dropped, so "data:  x" gives " x".
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (field == "event") {
        name = value;
    } else if (field == "data") {
        if (hasData) data.push_back('\n');
        data.append(value);
        hasData = true;
    }
}

}  // namespace Common
