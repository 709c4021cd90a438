// The reviewers' queue: the submissions that wait for an answer, found through their index
// (PendingIndex.h) rather than by reading every player's quest record.
#include <set>

#include "core/CoreImpl.h"
#include "core/PendingIndex.h"

namespace Core {

// Builds one page as JSON: the count of all that wait, this page's entries as
// "playerId/meal/index" and, once per player, the record they sit in. An empty after starts at the
// front; one that does not parse is refused before the lock is taken.
Result<std::string> BackendCore::PendingReviews(const Identity& who, const std::string& after, int64_t limit) {
    return Shielded("PendingReviews", [&]() -> Result<std::string> {
        using R = Result<std::string>;
        std::optional<PendingEntry> from;
        if (!after.empty()) {
            from = ParsePendingCursor(after);
            if (!from) return R::Fail("bad cursor " + after + ": give the \"next\" of the page before");
        }
        if (limit < 1 || limit > maxPendingPage) {
            return R::Fail("a page holds 1 to " + std::to_string(maxPendingPage) + " submissions");
        }
        Json page = Json::object();
        uint64_t seen = 0;
        {
            Guard lock(*impl);
            // Whoever may read every quest record may see what waits in them.
            Result<ReadView> view = impl->rules.CanRead(who, {"PlayerQuestData"});
            if (!view.Ok()) return R::Fail(view.error);
            ReadTransaction reading(*impl->store);
            Result<int64_t> total = PendingCount(*impl->store);
            if (!total.Ok()) return R::Fail(total.error);
            // One more than asked tells whether another page follows.
            Result<std::vector<PendingEntry>> entries = PendingPage(*impl->store, from, limit + 1);
            if (!entries.Ok()) return R::Fail(entries.error);
            // With a limit of 20 the query asks for 21: 21 back means another page follows and the
            // extra entry is dropped; 20 or fewer is the last page.
            const bool more = static_cast<int64_t>(entries.value.size()) > limit;
            if (more) entries.value.pop_back();
            Json pending = Json::array();
            Json records = Json::object();
            for (const PendingEntry& entry : entries.value) {
                pending.push_back(entry.playerId + "/" + entry.meal + "/" + std::to_string(entry.index));
                if (records.contains(entry.playerId)) continue;
                Result<std::optional<Json>> record = impl->tree.Get({"PlayerQuestData", entry.playerId});
                if (!record.Ok()) return R::Fail(record.error);
                // A missing record goes in as null, so every player listed in pending has a key
                // here, and the contains() test skips their later entries.
                records[entry.playerId] = record.value ? std::move(*record.value) : Json();
            }
            page["total"] = total.value;
            page["pending"] = std::move(pending);
            page["records"] = std::move(records);
            // The cursor is the last entry shown, not the extra one dropped above. A page without
            // next ends the walk.
            if (more && !entries.value.empty()) page["next"] = entries.value.back().Cursor();
            seen = impl->store->LastCommit();
        }
        // Waited for after the lock is released, so a slow flush does not hold up other callers;
        // if it fails, the page is withheld.
        if (Status durable = impl->store->MakeDurable(seen); !durable.Ok()) return R::Fail(durable.error);
        return R::Of(page.dump());
    });
}

}  // namespace Core
