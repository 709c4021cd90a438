/*
 * Keeps partly received uploads in a map under one mutex. Start opens a session, Append adds bytes
 * strictly in order, and Take removes it for finalizing, with Restore to undo that. Expired
 * sessions are dropped at the start of calls other than Restore, without a timer, and `heldBytes`
 * must follow each change to the stored bytes.
 */
#include "server/UploadSessions.h"

#include "core/Secrets.h"

namespace Server {

// Call with the mutex held. A session last used at 1000 goes in the first call at 4600 or later.
void UploadSessions::DropExpired(int64_t now) {
    for (auto it = sessions.begin(); it != sessions.end();) {
        if (now - it->second.lastUsed >= lifetimeSeconds) {
            heldBytes -= it->second.bytes.size();
            it = sessions.erase(it);
        } else {
            ++it;
        }
    }
}

std::string UploadSessions::Start(UploadSession session, int64_t now) {
    std::lock_guard lock(mutex);
    DropExpired(now);
    if (sessions.size() >= maxSessions) return {};
    session.lastUsed = now;
    // New sessions start empty, so `heldBytes` needs no change here.
    session.bytes.clear();
    std::string id = Core::RandomToken();
    sessions.emplace(id, std::move(session));
    return id;
}

UploadSessions::Answer UploadSessions::Append(const std::string& id, size_t offset, std::string_view chunk,
                                              int64_t now) {
    std::lock_guard lock(mutex);
    DropExpired(now);
    const auto found = sessions.find(id);
    if (found == sessions.end()) return {Outcome::unknown, 0};
    UploadSession& session = found->second;
    session.lastUsed = now;
    const size_t received = session.bytes.size();
    // With 500 bytes held only offset 500 is taken; a refusal reports 500, from where the client
    // can resume.
    if (offset != received) return {Outcome::wrongOffset, received};
    if (received + chunk.size() > Core::maxObjectBytes) return {Outcome::tooLarge, received};
    if (heldBytes + chunk.size() > maxHeldBytes) return {Outcome::busy, received};
    session.bytes.append(chunk);
    heldBytes += chunk.size();
    return {Outcome::done, session.bytes.size()};
}

UploadSessions::Answer UploadSessions::Query(const std::string& id, int64_t now) {
    std::lock_guard lock(mutex);
    DropExpired(now);
    const auto found = sessions.find(id);
    if (found == sessions.end()) return {Outcome::unknown, 0};
    found->second.lastUsed = now;
    return {Outcome::done, found->second.bytes.size()};
}

// Leaves `lastUsed` alone, so checking the owner does not prolong a session.
std::optional<Core::Identity> UploadSessions::Owner(const std::string& id, int64_t now) {
    std::lock_guard lock(mutex);
    DropExpired(now);
    const auto found = sessions.find(id);
    if (found == sessions.end()) return std::nullopt;
    return found->second.who;
}

std::optional<UploadSession> UploadSessions::Take(const std::string& id, int64_t now) {
    std::lock_guard lock(mutex);
    DropExpired(now);
    const auto found = sessions.find(id);
    if (found == sessions.end()) return std::nullopt;
    UploadSession session = std::move(found->second);
    heldBytes -= session.bytes.size();
    sessions.erase(found);
    return session;
}

void UploadSessions::Restore(const std::string& id, UploadSession session, int64_t now) {
    std::lock_guard lock(mutex);
    // Restarts the session's lifetime and counts again the bytes that Take subtracted.
    session.lastUsed = now;
    heldBytes += session.bytes.size();
    sessions.insert_or_assign(id, std::move(session));
}

}  // namespace Server
