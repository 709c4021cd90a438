#pragma once
// What every session of one server shares: the core and its writes' group commit, the
// options, the caps on connections and streams, the sessions to reach at a stop or a
// sign-out, the worker pool and the log.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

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

class SharedState {
public:
    SharedState(Core::BackendCore& core, ServerOptions options, std::string baseUrl,
                std::function<void(std::function<void()>)> postWork);

    Core::BackendCore& core;
    const ServerOptions options;
    const std::string baseUrl;
    GroupCommit writes;    // every database write goes through here
    SharedEvents events;  // the database streams' events
    PushIds pushIds;      // the keys of children added by POST

    int64_t Now() const;
    void Log(const std::string& line) const;
    // Runs a job on the worker pool, never on a network thread.
    void Work(std::function<void()> job) const { postWork(std::move(job)); }

    // A held slot counts toward the caps until released (it points at the state, which owns
    // nothing through it); empty when a cap is reached.
    std::shared_ptr<void> OpenConnection(const std::string& address);
    std::shared_ptr<void> OpenStream();

    void Join(const std::shared_ptr<Session>& session);
    void Leave(const Session* session);
    // Copies the sessions under the lock and calls `action` on each outside it.
    void Broadcast(const std::function<void(Session&)>& action);

    std::atomic<bool> stopping{false};
    size_t Connections() const;

private:
    std::function<void(std::function<void()>)> postWork;
    mutable std::mutex mutex;
    std::map<const Session*, std::weak_ptr<Session>> sessions;
    std::map<std::string, size_t> connectionsByAddress;
    size_t connections = 0;
    size_t streams = 0;
};

}  // namespace Server
