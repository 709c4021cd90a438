/*
 * Keeps a failure count and the time of the last failure for each key, and works out the wait from
 * these two when asked. Callers ask WaitFor before a try and report its outcome afterwards;
 * WaitFor itself changes nothing.
 */
#include "core/SignInThrottle.h"

#include <algorithm>

namespace Core {

int64_t SignInThrottle::WaitAfter(int count) const {
    if (count < limits.freeFailures) return 0;
    // With the default limits the fifth failure costs 1 second, the sixth 2, the tenth 32, and the
    // eleventh 60 instead of 64. The cap of 30 keeps the shift within range.
    const int doublings = std::min(count - limits.freeFailures, 30);
    return std::min<int64_t>(int64_t{1} << doublings, limits.maxWaitSeconds);
}

int64_t SignInThrottle::WaitFor(const std::string& key, int64_t now) const {
    const auto found = keys.find(key);
    if (found == keys.end() || now - found->second.last >= limits.forgetAfterSeconds) return 0;
    const int64_t until = found->second.last + WaitAfter(found->second.count);
    return until > now ? until - now : 0;
}

void SignInThrottle::Failed(const std::string& key, int64_t now) {
    auto found = keys.find(key);
    if (found == keys.end()) {
        MakeRoom(now);
        found = keys.emplace(key, Failures{}).first;
    } else if (now - found->second.last >= limits.forgetAfterSeconds) {
        found->second.count = 0;
    }
    found->second.count = std::min(found->second.count + 1, 1 << 20);
    found->second.last = now;
}

void SignInThrottle::MakeRoom(int64_t now) {
    if (keys.size() < limits.maxKeys) return;
    // Forgotten keys go first; live ones are dropped, oldest failure first, only if that frees too
    // little.
    std::erase_if(keys, [&](const auto& entry) { return now - entry.second.last >= limits.forgetAfterSeconds; });
    while (keys.size() >= limits.maxKeys) {
        const auto oldest = std::min_element(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            return a.second.last < b.second.last;
        });
        keys.erase(oldest);
    }
}

}  // namespace Core
