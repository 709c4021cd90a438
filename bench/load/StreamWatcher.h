#pragma once
// One event stream held open on the server, as a signed-in player's device holds one. A
// stream on a writer's record (on that writer's loop thread) times each notification from
// the send of the write it carries; any other stream just stays open.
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
    const LatencySamples& Notifications() const { return notifications; }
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
    std::string ended;
};

}  // namespace Load
