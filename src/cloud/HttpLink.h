#pragma once
// What a client of the backend's REST protocol (RestClient.h) needs from whatever carries
// its bytes: requests, streams read as they arrive, and timers. Every call-back runs later
// on the one thread the client lives on (a transport's network thread, or a browser page's
// event loop), never from inside a call.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "cloud/HttpTransfers.h"

namespace Cloud {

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
