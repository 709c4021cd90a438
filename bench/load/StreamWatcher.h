#pragma once
// One event stream held open on the server, as a signed-in player's device holds one. A
// stream on a writer's record (on that writer's loop thread) times each notification from
// the send of the write it carries, and counts a change delivered only when it comes in
// order, after its predecessor: the writer sends a write once the one before is answered,
// so every value it wrote was readable for a while, and one skipped is one lost to the
// stream. Any other stream just stays open.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/steady_timer.hpp>

#include "load/Connection.h"
#include "common/EventStreamParser.h"
#include "load/HttpReplyReader.h"
#include "load/LatencySamples.h"
#include "load/Requests.h"
#include "load/WriteLoop.h"

namespace Load {

struct StreamSetup {
    HttpTarget target;
    tcp::endpoint server;
    std::optional<net::ip::address> source;
    std::string path;
    std::string idToken;
    const WriteLoop* writer = nullptr;  // the writer of the path, on this loop; none: an idle stream
};

class StreamWatcher {
public:
    StreamWatcher(net::io_context& io, StreamSetup setup);
    ~StreamWatcher();
    StreamWatcher(const StreamWatcher&) = delete;
    StreamWatcher& operator=(const StreamWatcher&) = delete;

    // Opens the stream; opened() once: an empty text when the first value arrived in time,
    // else why not ("HTTP 503: ...", "cannot connect: Too many open files", ...).
    void Open(Clock::duration timeout, std::function<void(const std::string& error)> opened);
    void Stop();

    // Read these on the loop's thread, or after it stopped.
    // The measured changes delivered in order (their latencies).
    const LatencySamples& Notifications() const { return notifications; }
    // Measured changes the stream went past without delivering them.
    int64_t Skipped() const { return skipped; }
    // Values older than one delivered before them (or the same again).
    int64_t OutOfOrder() const { return outOfOrder; }
    // The writer's sequence number in the last value delivered; 0: none yet.
    uint64_t LastSequence() const { return lastSequence; }
    // Why an open stream ended before Stop; empty while it is open.
    const std::string& Ended() const { return ended; }

private:
    void OnBytes(std::string_view bytes);
    void OnEvent(std::string_view name, std::string_view data);
    void Resolve(const std::string& error);
    void End(const std::string& why);

    StreamSetup setup;
    std::shared_ptr<Connection> connection;
    net::steady_timer deadline;
    HttpReplyReader reader;
    Common::EventStreamParser events;
    std::function<void(const std::string&)> opened;
    bool open = false;
    LatencySamples notifications;
    int64_t skipped = 0;
    int64_t outOfOrder = 0;
    uint64_t lastSequence = 0;
    std::string ended;
};

}  // namespace Load
