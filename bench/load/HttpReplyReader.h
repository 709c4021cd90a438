#pragma once
// Decodes HTTP/1.1 answers as their bytes arrive: the status line and headers, then a body
// sized by Content-Length, sent in chunks, or running to the end of the connection. Event
// streams are chunked answers that never end: their body grows as chunks arrive and the
// reader takes it piece by piece.
#include <cstddef>
#include <string>
#include <string_view>

namespace Load {

class HttpReplyReader {
public:
    enum class Progress { NeedMore, Complete, Failed };

    // Takes received bytes and decodes as much as they allow. After Complete, StartNext()
    // begins the next answer of the connection.
    Progress Append(std::string_view bytes);
    // The connection ended: an answer whose body runs to the end is complete now.
    Progress EndOfInput();
    void StartNext();

    bool HasHead() const { return state != State::Head; }
    int Status() const { return status; }
    bool ClosesConnection() const { return closes; }
    const std::string& ContentType() const { return contentType; }
    // The body decoded so far; a stream's reader may clear it after each piece.
    std::string& Body() { return body; }
    const std::string& Error() const { return error; }

private:
    enum class State { Head, Fixed, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Done, Failed };

    Progress Decode();
    bool ParseHead(std::string_view head);
    Progress Fail(std::string why);

    State state = State::Head;
    std::string input;
    size_t position = 0;   // start of the bytes not decoded yet
    size_t remaining = 0;  // of the fixed body or the current chunk
    int status = 0;
    bool closes = false;
    std::string contentType;
    std::string body;
    std::string error;
};

}  // namespace Load
