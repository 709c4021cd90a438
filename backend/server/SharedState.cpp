/*
 * Counts connections, streams and body bytes against the server's caps and keeps the sessions that
 * a broadcast reaches. One mutex guards the lists and counts, while body bytes have an atomic
 * counter of their own. Places are given back when their holder ends, be it a slot, a reservation
 * or a stream handle, so the state must outlive all of them. Calls into sessions are made after
 * the mutex is released.
 */
#include "server/SharedState.h"

#include <chrono>
#include <iostream>
#include <utility>
#include <vector>

namespace Server {

// The callback given to `writes` uses `options` through Log, so `options` must stay declared
// before `writes`.
SharedState::SharedState(Core::BackendCore& core, ServerOptions options, std::string baseUrl,
                         std::function<void(std::function<void()>)> postWork)
    : core(core),
      options(std::move(options)),
      baseUrl(std::move(baseUrl)),
      writes(core, 512, [this](const std::string& line) { Log(line); }),
      postWork(std::move(postWork)) {}

int64_t SharedState::Now() const {
    if (options.now) return options.now();
    // Whole seconds since the epoch, unlike Ticks, which counts milliseconds.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SharedState::Log(const std::string& line) const {
    if (options.log) {
        options.log(line);
        return;
    }
    // Static, so all states in the process share it and their lines do not mix.
    static std::mutex logMutex;
    std::lock_guard lock(logMutex);
    std::cerr << "mealvillaged: " << line << std::endl;
}

ConnectionSlot::ConnectionSlot(SharedState& state, std::string address)
    : state(state), address(std::move(address)), lastActive(Ticks()) {}

ConnectionSlot::~ConnectionSlot() { state.Unregister(*this); }

// The steady clock keeps the order of idle connections right when the system time is changed.
int64_t ConnectionSlot::Ticks() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The time is stored before the flag, so whoever sees the slot as droppable also sees a fresh
// time.
void ConnectionSlot::Waiting() {
    lastActive = Ticks();
    droppable = true;
}

void ConnectionSlot::Received() { lastActive = Ticks(); }

void ConnectionSlot::Busy() { droppable = false; }

void ConnectionSlot::OnDrop(std::function<void()> given) {
    // OpenConnection reads and moves `drop` from another connection's thread under this same
    // mutex.
    std::lock_guard lock(state.mutex);
    drop = std::move(given);
}

BodyReservation& BodyReservation::operator=(BodyReservation&& other) noexcept {
    if (this != &other) {
        // Gives back its own bytes before taking the other's, which is left empty so that no byte
        // is returned twice.
        Release();
        inFlight = std::exchange(other.inFlight, nullptr);
        bytes = std::exchange(other.bytes, 0);
    }
    return *this;
}

void BodyReservation::Release() {
    if (inFlight && bytes > 0) inFlight->fetch_sub(bytes);
    // Makes a second Release harmless.
    bytes = 0;
}

std::shared_ptr<ConnectionSlot> SharedState::OpenConnection(const std::string& address) {
    std::function<void()> dropped;
    std::shared_ptr<ConnectionSlot> slot;
    {
        std::lock_guard lock(mutex);
        const auto known = connectionsByAddress.find(address);
        // The cap per address comes first, and no idle connection is dropped to get round it.
        if (known != connectionsByAddress.end() && known->second >= options.maxConnectionsPerAddress) return nullptr;
        if (connections >= options.maxConnections) {
            ConnectionSlot* idlest = nullptr;
            for (ConnectionSlot* candidate : slots) {
                if (!candidate->counted || !candidate->droppable || !candidate->drop) continue;
                if (!idlest || candidate->lastActive < idlest->lastActive) idlest = candidate;
            }
            if (!idlest) return nullptr;
            // Its place is the new connection's from now; it closes on its own thread.
            idlest->counted = false;
            // The place is freed now, not when the old connection closes, and `counted` keeps
            // Unregister from subtracting it again. At a cap of 1024 the count goes to 1023 and
            // back, though both sockets may be open for a moment.
            --connections;
            // Removing entries at zero keeps the map from growing with every address ever seen.
            if (--connectionsByAddress[idlest->address] == 0) connectionsByAddress.erase(idlest->address);
            dropped = std::move(idlest->drop);
        }
        ++connections;
        ++connectionsByAddress[address];
        slot = std::make_shared<ConnectionSlot>(*this, address);
        slots.push_back(slot.get());
    }
    // Called outside the lock because ending a session may come back to the state, and the mutex
    // is not recursive.
    if (dropped) dropped();
    return slot;
}

// Takes the mutex, so the last reference to a slot must not be released while it is held.
void SharedState::Unregister(ConnectionSlot& slot) {
    std::lock_guard lock(mutex);
    std::erase(slots, &slot);
    if (!slot.counted) return;
    --connections;
    if (--connectionsByAddress[slot.address] == 0) connectionsByAddress.erase(slot.address);
}

bool SharedState::ReserveBody(BodyReservation& reservation, size_t bytes) {
    size_t held = bodyBytes.load();
    // When another thread changes the total first, the exchange fails, reloads `held` and the
    // budget is tested again. With 200 MiB held of 256, a request for 60 more is refused.
    do {
        if (held + bytes > options.maxBodyBytesInFlight) return false;
    } while (!bodyBytes.compare_exchange_weak(held, held + bytes));
    reservation.inFlight = &bodyBytes;
    // Adds up, so a body can be reserved in steps under one reservation.
    reservation.bytes += bytes;
    return true;
}

std::shared_ptr<void> SharedState::OpenStream() {
    std::lock_guard lock(mutex);
    if (streams >= options.maxStreams) return nullptr;
    ++streams;
    // The pointer owns nothing; its deleter lowers the count once the last copy is gone.
    return std::shared_ptr<void>(this, [this](void*) {
        std::lock_guard lock(mutex);
        --streams;
    });
}

void SharedState::Join(const std::shared_ptr<Session>& session) {
    std::lock_guard lock(mutex);
    // Held weakly, so being listed does not keep a session alive.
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
    for (const std::weak_ptr<Session>& weak : copies) {
        // A session that ended since the copy was made is skipped; the others stay alive during
        // their call.
        if (std::shared_ptr<Session> session = weak.lock()) action(*session);
    }
}

size_t SharedState::Connections() const {
    std::lock_guard lock(mutex);
    return connections;
}

}  // namespace Server
