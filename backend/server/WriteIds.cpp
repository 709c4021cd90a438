/*
 * Remembers recent write ids per account so that a repeated write finds the first one's outcome.
 * Claim registers an id with an empty shared outcome, and Settle later fills it, which those
 * already holding the pointer see too.
 */
#include "server/WriteIds.h"

#include <algorithm>

namespace Server {

bool WriteIds::Valid(const std::string& writeId) {
    if (writeId.empty() || writeId.size() > 128) return false;
    return std::all_of(writeId.begin(), writeId.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == '~';
    });
}

bool WriteIds::Claim(const std::string& userId, const std::string& writeId, Outcome& outcome) {
    std::lock_guard lock(mutex);
    const Clock::time_point now = Clock::now();
    std::deque<Entry>& ids = accounts[userId];
    while (!ids.empty() && now - ids.front().claimed >= keepFor) ids.pop_front();
    // A linear search is enough, as an account has at most `perAccount` entries.
    for (const Entry& entry : ids) {
        if (entry.writeId != writeId) continue;
        outcome = entry.outcome;
        return false;
    }
    // Entries are in order of claiming, so the front is the oldest.
    if (ids.size() >= perAccount) ids.pop_front();
    outcome = std::make_shared<std::optional<Core::Result<std::string>>>();
    ids.push_back(Entry{writeId, outcome, now});
    if (accounts.size() > accountsKept) MakeRoom(now);
    return true;
}

void WriteIds::Settle(const std::string& userId, const std::string& writeId, const Outcome& outcome,
                      Core::Result<std::string> result) {
    std::lock_guard lock(mutex);
    // Read before the move below empties `result`.
    const bool done = result.Ok();
    *outcome = std::move(result);
    if (done) return;
    const auto found = accounts.find(userId);
    if (found == accounts.end()) return;
    // The outcome pointer is compared too, so a newer claim of the same id is left alone.
    std::erase_if(found->second,
                  [&](const Entry& entry) { return entry.writeId == writeId && entry.outcome == outcome; });
    if (found->second.empty()) accounts.erase(found);
}

// Call with the mutex held. Above 100000 accounts it cuts down to 90000, longest idle first.
void WriteIds::MakeRoom(Clock::time_point now) {
    std::erase_if(accounts, [&](const auto& account) {
        return account.second.empty() || now - account.second.back().claimed >= keepFor;
    });
    // Down to nine tenths, so that the search for the oldest is not made for every new account.
    while (accounts.size() > accountsKept / 10 * 9) {
        // Empty lists were erased above, so back() is valid here.
        const auto oldest = std::min_element(accounts.begin(), accounts.end(), [](const auto& a, const auto& b) {
            return a.second.back().claimed < b.second.back().claimed;
        });
        accounts.erase(oldest);
    }
}

}  // namespace Server
