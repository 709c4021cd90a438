#pragma once
// What a client of the backend's REST protocol (RestClient.h) needs from whatever carries
// its bytes: requests, streams read as they arrive, and timers. Every call-back runs later
// on the one thread the client lives on (a transport's network thread, HttpTransfers.h, or a
// browser page's event loop, BrowserFetch.h), never from inside a call.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Cloud {

struct HttpCall {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::optional<std::string> body;
    std::chrono::milliseconds timeout{30000};  // the whole transfer; streams have none
};

struct HttpAnswer {
    int status = 0;     // 0 when no answer came (see error)
    std::string error;  // why no answer came; empty when the server answered
    std::string body;   // of a stream: only when its status was not 200
    std::string etag;
    bool Answered() const { return error.empty(); }
};

class HttpLink {
public:
    using Id = uint64_t;
    using Task = std::function<void()>;
    using Done = std::function<void(HttpAnswer)>;
    using Bytes = std::function<void(std::string_view)>;

    virtual ~HttpLink() = default;

    // `done` runs once, when the answer is complete or failed.
    virtual Id Send(HttpCall call, Done done) = 0;
    // A stream: `onBytes` gets the body of a 200 answer as it arrives, `done` runs once at
    // the end (a failure, a silence longer than `silence`, the server closing).
    virtual Id Open(HttpCall call, Bytes onBytes, Done done, std::chrono::milliseconds silence) = 0;
    // Ends a transfer; its `done` does not run.
    virtual void Cancel(Id id) = 0;
    virtual void After(std::chrono::milliseconds delay, Task task) = 0;
};

}  // namespace Cloud
