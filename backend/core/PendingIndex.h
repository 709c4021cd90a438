#pragma once
// Internal: the index of the submissions that wait for a reviewer. Every pending entry of a
// quest record ("PlayerQuestData"/<id>, its meals' `allSubmissions`) is a row of the table
// `pending_submissions` (player, meal, place in the list, time), kept by triggers on the
// tree's rows, so every writer keeps it in step (another program on the file or the
// database too) in the transaction of its write. A reviewer's queue is then a range of that
// table in age order, whatever the number of players.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Result.h"
#include "core/Store.h"

namespace Core {

// The table, its triggers and the rows of the records stored already (SQLite; PostgreSQL).
std::string SqlitePendingIndexSql();
std::string PgPendingIndexSql();

struct PendingEntry {
    int64_t time = 0;
    std::string playerId;
    std::string meal;
    int64_t index = 0;
    // "<time>/<player>/<meal>/<index>": where a page ends, for asking for the next.
    std::string Cursor() const;
};
std::optional<PendingEntry> ParsePendingCursor(const std::string& text);

// The oldest `limit` entries after `after` (from the start when none), in the order of time,
// player, meal and place.
Result<std::vector<PendingEntry>> PendingPage(Store& store, const std::optional<PendingEntry>& after, int64_t limit);
Result<int64_t> PendingCount(Store& store);

}  // namespace Core
