#pragma once
// Resumable uploads in progress: the bytes received so far, held in memory by the server that
// started the upload until the client finalizes it. A session unused for an hour is dropped;
// the bytes all sessions hold are capped, so open sessions cannot exhaust the memory.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/BackendCore.h"

namespace Server {

struct UploadSession {
    Core::Identity who;
    std::string name;
    Core::ObjectDetails details;
    std::string bytes;
    int64_t lastUsed = 0;
};

class UploadSessions {
public:
    static constexpr int64_t lifetimeSeconds = 3600;
    static constexpr size_t maxSessions = 256;
    static constexpr size_t maxHeldBytes = 64 * 1024 * 1024;

    // The new session's id; empty when too many are open.
    std::string Start(UploadSession session, int64_t now);

    enum class Outcome { done, unknown, wrongOffset, tooLarge, busy };
    struct Answer {
        Outcome outcome = Outcome::unknown;
        size_t received = 0;  // the bytes held after the call
    };
    // Appends `chunk` at `offset` (which must be the bytes received so far).
    Answer Append(const std::string& id, size_t offset, std::string_view chunk, int64_t now);
    Answer Query(const std::string& id, int64_t now);
    // The session's owner, for checking a later request's caller; absent when unknown.
    std::optional<Core::Identity> Owner(const std::string& id, int64_t now);
    // Ends the session, handing back what it holds.
    std::optional<UploadSession> Take(const std::string& id, int64_t now);
    // Gives a taken session back (its upload failed in the server, not in what was sent), so
    // the client's finalize can be sent again.
    void Restore(const std::string& id, UploadSession session, int64_t now);

private:
    void DropExpired(int64_t now);

    std::mutex mutex;
    std::map<std::string, UploadSession> sessions;
    size_t heldBytes = 0;
};

}  // namespace Server
