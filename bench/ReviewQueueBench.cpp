// The reviewers' queue with many players: seeds quest records straight into a core (groups of
// writes, one transaction each), then times the queue's first page through the index of
// waiting submissions beside the whole-node read the queue was once made from.
//
//   bench_review_queue [--players N] [--page P] [--db FILE | --postgres URL]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/BackendCore.h"
#include "tool/ReviewQueue.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A player of some weeks: answered meals, and one lunch (every third player a dinner too) waiting.
std::string QuestRecord(int player) {
    // Each player's times are shifted by seven seconds, so player 3 has base 1700000021. Nothing
    // here is random or read from the clock, so each run seeds the same records.
    const int64_t base = 1700000000 + player * 7;
    Json meals = Json::object();
    for (const char* meal : {"breakfast", "lunch", "dinner"}) {
        Json submissions = Json::array();
        for (int day = 0; day < 4; ++day) {
            // Counts down from four days before base (day 0) to one day before it (day 3), so the
            // answered meals stand oldest first and a waiting one, at base itself, comes last as
            // the newest.
            submissions.push_back({{"time", base - (4 - day) * 86400},
                                   {"submissionId", "p" + std::to_string(player) + std::to_string(base - day)},
                                   {"text", "Lentil soup with bread and a salad"},
                                   {"imageUrl", ""},
                                   {"pending", false}});
        }
        // Players 0, 3, 6 and so on have two meals waiting, the others one. The default 100000
        // players therefore leave 100000 lunches and 33334 dinners, 133334 in all.
        const bool waits = std::string(meal) == "lunch" || (std::string(meal) == "dinner" && player % 3 == 0);
        if (waits) {
            submissions.push_back({{"time", base},
                                   {"submissionId", "p" + std::to_string(player) + std::to_string(base)},
                                   {"text", "Rice, beans and greens"},
                                   {"imageUrl", ""},
                                   {"pending", true}});
        }
        meals[meal] = {{"allSubmissions", submissions}, {"firebase_anchor", ""}};
    }
    return meals.dump();
}

}  // namespace

// Opens a core, seeds it, then times two ways to the same list: the queue's first page, and the
// whole node read and filtered. Any option it does not know ends with 2, a failure to open, seed
// or fetch the page with 1.
int main(int argc, char** argv) {
    int players = 100000;
    int64_t pageSize = 200;
    std::string file;
    std::string postgres;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--players")
            players = std::atoi(argv[i + 1]);
        else if (flag == "--page")
            pageSize = std::atoll(argv[i + 1]);
        else if (flag == "--db")
            file = argv[i + 1];
        else if (flag == "--postgres")
            postgres = argv[i + 1];
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::filesystem::path folder;
    // Only when neither database is named does the run make its own, in a folder with the process
    // id in its name so that runs side by side do not share it. A non-empty folder later marks
    // what may be deleted; a file given with --db is left in place.
    if (file.empty() && postgres.empty()) {
        folder = std::filesystem::temp_directory_path() / ("mv-review-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        file = (folder / "queue.sqlite").string();
    }
    Core::CoreOptions options;
    options.databaseFile = file;
    options.postgresUrl = postgres;
    Core::Result<std::unique_ptr<Core::BackendCore>> opened = Core::BackendCore::Open(std::move(options));
    if (!opened.Ok()) {
        std::fprintf(stderr, "%s\n", opened.error.c_str());
        return 1;
    }
    // Only a reference: opened keeps ownership, so core must not be used after the reset near the
    // end.
    Core::BackendCore& core = *opened.value;

    const Clock::time_point seeding = Clock::now();
    constexpr int group = 2000;
    // Takes players in slices of 2000, the last one shorter: 4500 players make groups of 2000,
    // 2000 and 500. This bounds how many records are held in memory at once.
    for (int first = 0; first < players; first += group) {
        std::vector<Core::GroupWrite> writes;
        for (int player = first; player < std::min(players, first + group); ++player) {
            writes.push_back(
                Core::GroupWrite{Core::Identity::Admin(),
                                 core.PrepareSet("PlayerQuestData/p" + std::to_string(player), QuestRecord(player)),
                                 std::nullopt, false});
        }
        // Each write in the group has its own result, and one failure stops the run, since timings
        // over a partly seeded queue would not fit the player count printed.
        for (const Core::Result<std::string>& written : core.SetGroup(std::move(writes))) {
            if (!written.Ok()) {
                std::fprintf(stderr, "seeding failed: %s\n", written.error.c_str());
                return 1;
            }
        }
    }
    const double seeded = MillisecondsSince(seeding);

    const Core::Identity reviewer{"reviewer", false, true};
    const Clock::time_point asking = Clock::now();
    Core::Result<std::string> page = core.PendingReviews(reviewer, "", pageSize);
    const double firstPage = MillisecondsSince(asking);
    if (!page.Ok()) {
        std::fprintf(stderr, "%s\n", page.error.c_str());
        return 1;
    }
    Core::Result<Tool::PendingPage> listed = Tool::ReadPendingPage(page.value);
    // Counted from the same start as firstPage, so it includes that time and adds the reading of
    // the page into submissions. The second parse, for the total, comes after both times are
    // taken.
    const double readable = MillisecondsSince(asking);
    const int64_t total = Json::parse(page.value).value("total", int64_t{0});

    const Clock::time_point whole = Clock::now();
    // Asked as the same reviewer as the page. The time taken below covers both the read and the
    // filtering, so its fair counterpart is the listed time, not the bare first page.
    Core::Result<std::optional<std::string>> all = core.Get(reviewer, "PlayerQuestData");
    size_t everyPending = 0;
    if (all.Ok()) {
        // A node that holds nothing comes back without a value and is passed on as JSON null, so
        // the listing still gets a valid document.
        Core::Result<std::vector<Tool::Submission>> pending = Tool::ListPending(all.value.value_or("null"));
        everyPending = pending.Ok() ? pending.value.size() : 0;
    }
    const double wholeNode = MillisecondsSince(whole);

    std::printf(
        "review queue with %d players seeded (%.1f s): first page of %zu of %lld waiting %.1f ms "
        "(%.1f ms listed as review pending does); the whole PlayerQuestData read and listed: %.1f ms "
        "(%zu waiting)\n",
        players, seeded / 1000, listed.Ok() ? listed.value.submissions.size() : 0, static_cast<long long>(total),
        firstPage, readable, wholeNode, everyPending);
    // Destroys the core before its folder is removed, so the database is not deleted from under an
    // open core.
    opened.value.reset();
    if (!folder.empty()) std::filesystem::remove_all(folder);
    return 0;
}
