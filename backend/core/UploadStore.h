#pragma once
// Internal: resumable uploads in progress, kept in the database so that any server sharing it
// takes the next chunk. A session is named by an unguessable id (only its digest is stored)
// and ends when finished, cancelled, or unused for an hour.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/FileStore.h"
#include "core/Identity.h"
#include "core/Store.h"

namespace Core {

struct PendingUpload {
    Identity who;  // the account that started it
    std::string name;
    ObjectDetails details;
    std::string bytes;  // received so far (empty unless asked for)
    int64_t received = 0;
};

// How a chunk went: appended, or why not; `received` is the size held after the call.
struct UploadProgress {
    enum class Outcome { done, unknown, wrongOffset, tooLarge };
    Outcome outcome = Outcome::unknown;
    int64_t received = 0;
};

class UploadStore {
public:
    static constexpr int64_t lifetimeSeconds = 3600;
    static constexpr int64_t maxSessionsPerAccount = 16;

    explicit UploadStore(Store& store) : store(store) {}
    Status EnsureSchema();

    // The new session's id; fails when the account has too many open.
    Result<std::string> Start(const PendingUpload& upload, int64_t now);
    Result<UploadProgress> Append(std::string_view id, int64_t offset, std::string_view chunk, int64_t now);
    // Absent: no such session (never started, ended or expired).
    Result<std::optional<PendingUpload>> Find(std::string_view id, bool withBytes, int64_t now);
    Status End(std::string_view id);

private:
    Status DropExpired(int64_t now);
    Store& store;
};

}  // namespace Core
