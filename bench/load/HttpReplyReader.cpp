/*
 * Decodes HTTP answers with a state machine over a buffer of received bytes. Append adds bytes and
 * runs Decode, which moves from state to state until it needs more input, finishes or fails; the
 * head decides which body state follows. Bytes after a finished answer stay in the buffer, and
 * StartNext must be called before they are decoded as the next one. A failure sticks, so later
 * calls report it again until StartNext resets the state.
 */
#include "load/HttpReplyReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace Load {
namespace {

// Both limits are tested only while the terminator is missing, to stop a peer that never sends it
// from growing the buffer without end.
constexpr size_t maxHeadBytes = 64 * 1024;
constexpr size_t maxLineBytes = 4096;

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Compares whole items without regard to case: "Keep-Alive, Upgrade" contains "keep-alive", but
// "closed" does not contain "close".
bool HasToken(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (SameText(item, token)) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

HttpReplyReader::Progress HttpReplyReader::Append(std::string_view bytes) {
    if (state == State::Failed) return Progress::Failed;
    // A stream never reaches StartNext: drop what it decoded now and then.
    if (position > 0 && (position == input.size() || position > 64 * 1024)) {
        // Erasing moves the bytes that remain, so it waits until everything is decoded or more
        // than 64 KiB lies behind, instead of happening on every piece.
        input.erase(0, position);
        position = 0;
    }
    input.append(bytes);
    return Decode();
}

HttpReplyReader::Progress HttpReplyReader::EndOfInput() {
    // Only a body without a stated length may end this way; in any other unfinished state the end
    // of the connection cuts the answer short.
    if (state == State::UntilClose) state = State::Done;
    if (state == State::Done) return Progress::Complete;
    if (state == State::Failed) return Progress::Failed;
    return Fail("the connection ended in the middle of an answer");
}

void HttpReplyReader::StartNext() {
    // Drops only the decoded bytes. What already arrived of the next answer is kept, but it isn't
    // decoded until the next Append.
    input.erase(0, position);
    position = 0;
    state = State::Head;
    status = 0;
    closes = false;
    contentType.clear();
    body.clear();
}

HttpReplyReader::Progress HttpReplyReader::Fail(std::string why) {
    state = State::Failed;
    error = std::move(why);
    return Progress::Failed;
}

HttpReplyReader::Progress HttpReplyReader::Decode() {
    for (;;) {
        // Taken anew on each pass, because the previous state moved the position.
        const std::string_view rest = std::string_view(input).substr(position);
        switch (state) {
            case State::Head: {
                const size_t end = rest.find("\r\n\r\n");
                if (end == std::string_view::npos) {
                    if (rest.size() > maxHeadBytes) return Fail("answer head larger than 64 KiB");
                    return Progress::NeedMore;
                }
                // ParseHead sets the next state itself, or has already recorded the failure when
                // it returns false.
                if (!ParseHead(rest.substr(0, end))) return Progress::Failed;
                position += end + 4;
                break;
            }
            case State::Fixed:
            case State::ChunkData: {
                // Takes what is there, up to the end of the body or chunk. With 100 bytes
                // remaining and 30 received, it appends 30, leaves 70 and asks for more.
                const size_t take = std::min(remaining, rest.size());
                body.append(rest.substr(0, take));
                position += take;
                remaining -= take;
                if (remaining > 0) return Progress::NeedMore;
                state = state == State::Fixed ? State::Done : State::ChunkEnd;
                break;
            }
            case State::ChunkSize: {
                const size_t end = rest.find("\r\n");
                if (end == std::string_view::npos) {
                    if (rest.size() > maxLineBytes) return Fail("chunk size line too long");
                    return Progress::NeedMore;
                }
                std::string_view line = rest.substr(0, end);
                // Cuts off chunk extensions. "1a;x=1" becomes "1a", which is 26 bytes in
                // hexadecimal.
                line = line.substr(0, line.find(';'));
                line = Trimmed(line);
                size_t size = 0;
                const auto [next, problem] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
                // from_chars stops at the first character that doesn't fit, so the end is compared
                // too: "1g" is refused instead of being read as 1. A size too large for size_t is
                // reported through the error code.
                if (line.empty() || problem != std::errc() || next != line.data() + line.size()) {
                    return Fail("bad chunk size \"" + std::string(line) + "\"");
                }
                position += end + 2;
                remaining = size;
                // A chunk of size 0 is the last one; only trailer lines can follow it.
                state = size == 0 ? State::Trailer : State::ChunkData;
                break;
            }
            case State::ChunkEnd:
                // The CRLF after a chunk may itself be split between two pieces, so nothing is
                // consumed until both bytes are there.
                if (rest.size() < 2) return Progress::NeedMore;
                if (rest.substr(0, 2) != "\r\n") return Fail("chunk not followed by CRLF");
                position += 2;
                state = State::ChunkSize;
                break;
            case State::Trailer: {
                const size_t end = rest.find("\r\n");
                if (end == std::string_view::npos) {
                    if (rest.size() > maxLineBytes) return Fail("trailer line too long");
                    return Progress::NeedMore;
                }
                position += end + 2;
                // Trailer lines are skipped one by one, and the empty line completes the answer.
                // Without trailers that is the first line seen.
                if (end == 0) state = State::Done;
                break;
            }
            case State::UntilClose:
                // No byte marks the end here, so the state is left only through EndOfInput.
                body.append(rest);
                position = input.size();
                return Progress::NeedMore;
            case State::Done:
                return Progress::Complete;
            case State::Failed:
                return Progress::Failed;
        }
    }
}

bool HttpReplyReader::ParseHead(std::string_view head) {
    const size_t lineEnd = head.find("\r\n");
    const std::string_view statusLine = head.substr(0, lineEnd);
    // "HTTP/1.1 200 OK"
    if (statusLine.size() < 12 || statusLine.substr(0, 7) != "HTTP/1." || statusLine[8] != ' ') {
        // The shortest line accepted has 12 characters, as in "HTTP/1.1 200", which makes the
        // fixed positions used here valid. The quoted text is cut to 80 characters, as the peer
        // may have sent anything.
        Fail("not an HTTP/1.x answer: \"" + std::string(statusLine.substr(0, 80)) + "\"");
        return false;
    }
    const std::string_view code = statusLine.substr(9, 3);
    const auto [next, problem] = std::from_chars(code.data(), code.data() + code.size(), status);
    // The lower bound also catches codes such as "099" and "-12", which from_chars reads as
    // numbers.
    if (problem != std::errc() || next != code.data() + code.size() || status < 100) {
        Fail("bad status in \"" + std::string(statusLine) + "\"");
        return false;
    }
    closes = statusLine[7] == '0';  // HTTP/1.0 closes unless told otherwise
    bool chunked = false;
    bool sized = false;
    size_t length = 0;
    // A head may consist of the status line alone, and then there are no fields to walk through.
    std::string_view fields = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!fields.empty()) {
        const size_t end = fields.find("\r\n");
        const std::string_view line = fields.substr(0, end);
        fields = end == std::string_view::npos ? std::string_view() : fields.substr(end + 2);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            Fail("bad header line \"" + std::string(line.substr(0, 80)) + "\"");
            return false;
        }
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = Trimmed(line.substr(colon + 1));
        if (SameText(name, "Content-Length")) {
            const auto [end2, bad] = std::from_chars(value.data(), value.data() + value.size(), length);
            // The whole value must be digits that fit: an empty one, "12x" or an overflowing
            // number fails the answer, since a wrong length would lose the start of the next one.
            if (value.empty() || bad != std::errc() || end2 != value.data() + value.size()) {
                Fail("bad Content-Length \"" + std::string(value) + "\"");
                return false;
            }
            sized = true;
        } else if (SameText(name, "Transfer-Encoding")) {
            chunked = HasToken(value, "chunked");
        } else if (SameText(name, "Connection")) {
            if (HasToken(value, "close")) closes = true;
            // Checked after "close", so keep-alive wins if one header names both. It also
            // overrides the HTTP/1.0 default.
            if (HasToken(value, "keep-alive")) closes = false;
        } else if (SameText(name, "Content-Type")) {
            contentType = value;
        }
    }
    // These statuses carry no body whatever their headers say, so this comes first: a 304 may
    // state a Content-Length, and waiting for those bytes would stall the connection.
    if (status < 200 || status == 204 || status == 304) {
        state = State::Done;
    } else if (chunked) {
        state = State::ChunkSize;
    } else if (sized) {
        // Reached only when the answer isn't chunked, as chunks take precedence over a length. A
        // length of 0 is done at once.
        remaining = length;
        state = length == 0 ? State::Done : State::Fixed;
    } else {
        state = State::UntilClose;
        // The end of the connection is what ends this body, so no further answer can follow on it,
        // even if a header said keep-alive.
        closes = true;
    }
    return true;
}

}  // namespace Load
