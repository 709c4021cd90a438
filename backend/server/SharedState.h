#pragma once
// What every session of one server shares: the core and its writes' group commit, the
// options, the caps on connections, streams and request bodies, the sessions to reach at a
// stop or a sign-out, the worker pool and the log.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/BackendCore.h"
#include "server/EventStream.h"
#include "server/GroupCommit.h"
#include "server/PushIds.h"
#include "server/Server.h"

namespace Server {

// A connection's or stream's session, as the shared state reaches it.
class Session {
public:
    virtual ~Session() = default;
    // Ends the session soon; called from any thread.
    virtual void Shutdown() = 0;
    // Checks the caller's token again (a sign-out happened); called from any thread.
    virtual void CheckAuth() {}
};

class SharedState;

// A connection's place under the caps, held by its session until the connection closes.
// While it waits for a request (none in progress) it may be dropped to make room for a new
// connection when every place is taken: the one idle the longest goes.
class ConnectionSlot {
public:
    ConnectionSlot(SharedState& state, std::string address);
    ~ConnectionSlot();
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;

    // No request in progress: waiting for one (or for the TLS handshake) since now.
    void Waiting();
    // Bytes of a request came: still droppable until its header is complete (Busy).
    void Received();
    // A request is being read, served or answered, or the connection is a stream.
    void Busy();
    // How the session is ended when its place is taken; from any thread.
    void OnDrop(std::function<void()> drop);

private:
    friend class SharedState;
    static int64_t Ticks();

    SharedState& state;
    const std::string address;
    std::atomic<int64_t> lastActive;
    std::atomic<bool> droppable{true};
    // The rest is the state's, under its lock.
    std::function<void()> drop;
    bool counted = true;  // false once dropped: its place went to another connection
};

// Bytes of request bodies held at once, for the whole server; released when it goes.
class BodyReservation {
public:
    BodyReservation() = default;
    ~BodyReservation() { Release(); }
    BodyReservation(const BodyReservation&) = delete;
    BodyReservation& operator=(const BodyReservation&) = delete;
    BodyReservation(BodyReservation&& other) noexcept { *this = std::move(other); }
    BodyReservation& operator=(BodyReservation&& other) noexcept;
    void Release();
    size_t Bytes() const { return bytes; }

private:
    friend class SharedState;
    std::atomic<size_t>* inFlight = nullptr;
    size_t bytes = 0;
};

class SharedState {
public:
    SharedState(Core::BackendCore& core, ServerOptions options, std::string baseUrl,
                std::function<void(std::function<void()>)> postWork);

    Core::BackendCore& core;
    const ServerOptions options;
    const std::string baseUrl;
    GroupCommit writes;   // every database write goes through here
    SharedEvents events;  // the database streams' events
    PushIds pushIds;      // the keys of children added by POST

    int64_t Now() const;
    void Log(const std::string& line) const;
    // Runs a job on the worker pool, never on a network thread.
    void Work(std::function<void()> job) const { postWork(std::move(job)); }

    // A held slot counts toward the caps until released (it points at the state, which owns
    // nothing through it); empty when a cap is reached. When every place is taken, the
    // connection waiting for a request the longest is dropped for the new one.
    std::shared_ptr<ConnectionSlot> OpenConnection(const std::string& address);
    std::shared_ptr<void> OpenStream();
    // `bytes` more of request bodies; false (nothing reserved) past the server's budget.
    bool ReserveBody(BodyReservation& reservation, size_t bytes);

    void Join(const std::shared_ptr<Session>& session);
    void Leave(const Session* session);
    // Copies the sessions under the lock and calls `action` on each outside it.
    void Broadcast(const std::function<void(Session&)>& action);

    std::atomic<bool> stopping{false};
    size_t Connections() const;

private:
    friend class ConnectionSlot;
    void Unregister(ConnectionSlot& slot);

    std::function<void(std::function<void()>)> postWork;
    mutable std::mutex mutex;
    std::map<const Session*, std::weak_ptr<Session>> sessions;
    std::map<std::string, size_t> connectionsByAddress;
    std::vector<ConnectionSlot*> slots;
    size_t connections = 0;
    std::atomic<size_t> bodyBytes{0};
    size_t streams = 0;
};

}  // namespace Server
