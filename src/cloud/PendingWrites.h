#pragma once
// The database writes a device has made and the backend has not yet confirmed, oldest
// first, kept in the profile folder ("pending-writes.json", replaced atomically on every
// change) so that writes made offline reach the backend after a reconnect, and after a
// restart of the game too. Each write names the account it was made for and the value it
// started from, for its changes (WritePatch.h) or the merge on conflict (JsonMerge.h), and
// an id of its own, so that sent again it is not done twice. One thread at a time.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include "cloud/JsonMerge.h"

namespace Engine {
class Log;
}

namespace Cloud {

struct PendingWrite {
    uint64_t id = 0;  // this run's number of the write; not kept
    std::string userId;
    bool forKeptSession = false;  // made while the session of an earlier run was being restored
    std::string path;
    JsonText value;                // none: the write removes the value
    std::optional<JsonText> base;  // none: unknown, merged as if it started from nothing
    // Names the write to the backend, which does it once however often it is sent; made here
    // when the write is pushed without one.
    std::string writeId;
    // A value this write sent whose answer never came: the backend may hold it already.
    std::optional<JsonText> unanswered;
    // The same for the write sent as its changes (WritePatch.h): the patch's JSON text.
    std::optional<std::string> unansweredPatch;
};

class PendingWrites {
public:
    // An empty folder keeps the writes in memory only. A damaged file is moved aside, with
    // a log line; the log must outlive this.
    PendingWrites(const std::filesystem::path& folder, Engine::Log& log);

    bool Empty() const { return writes.empty(); }
    const std::deque<PendingWrite>& All() const { return writes; }
    // Returns the write's id.
    uint64_t Push(PendingWrite write);
    void Remove(uint64_t id);
    void MarkUnanswered(uint64_t id, const JsonText& sent);
    // none: the patch was found not done, and is no longer in doubt.
    void MarkUnansweredPatch(uint64_t id, const std::optional<std::string>& sent);
    // The writes made for the kept session now belong to this account.
    void AssignKeptSession(const std::string& userId);

    static constexpr const char* FileName = "pending-writes.json";

private:
    void Save();

    std::filesystem::path file;
    Engine::Log& log;
    std::deque<PendingWrite> writes;
    uint64_t nextId = 1;
};

}  // namespace Cloud
