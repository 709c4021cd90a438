#pragma once
// The ids that writes were sent with, per account, for a while: a write sent again with the
// id of one already done (its answer was lost on the way back, say) is answered as done
// instead of being done twice. Ids are kept in this server's memory only, for
// `keepFor` and at most `perAccount` of an account's newest. Thread-safe.
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/Result.h"

namespace Server {

class WriteIds {
public:
    // The first write's result once it is known (set by its group's flush).
    using Outcome = std::shared_ptr<std::optional<Core::Result<std::string>>>;

    // Whether `writeId` is new for the account: then `outcome` is the one a later write with
    // the id will find; otherwise it is the earlier write's.
    bool Claim(const std::string& userId, const std::string& writeId, Outcome& outcome);
    // The first write's result; one that did nothing lets the id be used again.
    void Settle(const std::string& userId, const std::string& writeId, const Outcome& outcome,
                Core::Result<std::string> result);

    // An id is 1 to 128 letters, digits and "-_.~".
    static bool Valid(const std::string& writeId);

    static constexpr std::chrono::hours keepFor{24};
    static constexpr size_t perAccount = 32;
    static constexpr size_t accountsKept = 100000;

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::string writeId;
        Outcome outcome;
        Clock::time_point claimed;
    };
    void MakeRoom(Clock::time_point now);

    std::mutex mutex;
    std::map<std::string, std::deque<Entry>> accounts;  // each account's ids, oldest first
};

}  // namespace Server
