/*
 * Keeps the counts and the session list that connections on different threads use together, under
 * one mutex. Connection and stream slots are counted when handed out and given back when their
 * last holder lets go, so no release call is needed. Sessions are held weakly, so being listed
 * does not keep one alive.
 */
#include "server/SharedState.h"

#include <chrono>
#include <iostream>
#include <vector>

namespace Server {

SharedState::SharedState(Core::BackendCore& core, ServerOptions options, std::string baseUrl,
                         std::function<void(std::function<void()>)> postWork)
    : core(core), options(std::move(options)), baseUrl(std::move(baseUrl)), writes(core), postWork(std::move(postWork)) {}

int64_t SharedState::Now() const {
    // Whole seconds since 1970 from the system clock; a clock given in the options should use the
    // same unit.
    if (options.now) return options.now();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SharedState::Log(const std::string& line) const {
    if (options.log) {
        options.log(line);
        return;
    }
    // The lock covers standard error only. A log function from the options is called without it,
    // so it must cope with calls from several threads.
    static std::mutex logMutex;
    std::lock_guard lock(logMutex);
    std::cerr << "mealvillaged: " << line << std::endl;
}

std::shared_ptr<void> SharedState::OpenConnection(const std::string& address) {
    std::lock_guard lock(mutex);
    // Looking up a new address creates an entry with count 0. It is erased again on refusal, or
    // turned-away addresses would pile up in the map.
    size_t& fromAddress = connectionsByAddress[address];
    if (connections >= options.maxConnections || fromAddress >= options.maxConnectionsPerAddress) {
        if (fromAddress == 0) connectionsByAddress.erase(address);
        return nullptr;
    }
    ++connections;
    ++fromAddress;
    // The pointer only has to be non-null; its deleter frees nothing and just lowers the counts. A
    // slot must therefore be released before the state is destroyed.
    return std::shared_ptr<void>(this, [this, address](void*) {
        std::lock_guard lock(mutex);
        --connections;
        if (--connectionsByAddress[address] == 0) connectionsByAddress.erase(address);
    });
}

std::shared_ptr<void> SharedState::OpenStream() {
    std::lock_guard lock(mutex);
    if (streams >= options.maxStreams) return nullptr;
    ++streams;
    return std::shared_ptr<void>(this, [this](void*) {
        std::lock_guard lock(mutex);
        --streams;
    });
}

void SharedState::Join(const std::shared_ptr<Session>& session) {
    std::lock_guard lock(mutex);
    // Keyed by bare address, so a session can leave from its own destructor, when no shared
    // pointer to it can be made.
    sessions[session.get()] = session;
}

void SharedState::Leave(const Session* session) {
    std::lock_guard lock(mutex);
    sessions.erase(session);
}

void SharedState::Broadcast(const std::function<void(Session&)>& action) {
    std::vector<std::weak_ptr<Session>> copies;
    {
        std::lock_guard lock(mutex);
        copies.reserve(sessions.size());
        for (const auto& [key, session] : sessions) copies.push_back(session);
    }
    // The mutex is not recursive, and an action or the end of the last pointer here can lead to
    // Leave, which would deadlock if the lock were still held.
    for (const std::weak_ptr<Session>& weak : copies) {
        if (std::shared_ptr<Session> session = weak.lock()) action(*session);
    }
}

size_t SharedState::Connections() const {
    std::lock_guard lock(mutex);
    return connections;
}

}  // namespace Server
