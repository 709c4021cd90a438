#include "core/SignInThrottle.h"

#include <algorithm>

namespace Core {

int64_t SignInThrottle::WaitAfter(int count) const {
    if (count < limits.freeFailures) return 0;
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
    std::erase_if(keys, [&](const auto& entry) { return now - entry.second.last >= limits.forgetAfterSeconds; });
    while (keys.size() >= limits.maxKeys) {
        const auto oldest = std::min_element(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            return a.second.last < b.second.last;
        });
        keys.erase(oldest);
    }
}

std::string SignInGuard::PairKey(const SignInAttempt& attempt) { return attempt.account + "\n" + attempt.client; }

std::string SignInGuard::DeviceKey(const SignInAttempt& attempt, int64_t now) const {
    if (!attempt.deviceKey.empty()) return attempt.account + "\ndevice " + attempt.deviceKey;
    if (attempt.client.empty()) return {};
    const std::string pair = PairKey(attempt);
    const auto found = knownPairs.find(pair);
    if (found == knownPairs.end() || now - found->second >= knownForSeconds) return {};
    return pair;
}

int64_t SignInGuard::WaitFor(const SignInAttempt& attempt, int64_t now) const {
    if (const std::string device = DeviceKey(attempt, now); !device.empty()) return devices.WaitFor(device, now);
    int64_t wait = std::max(pairs.WaitFor(PairKey(attempt), now), accounts.WaitFor(attempt.account, now));
    if (!attempt.client.empty()) wait = std::max(wait, clients.WaitFor(attempt.client, now));
    return wait;
}

void SignInGuard::Failed(const SignInAttempt& attempt, int64_t now) {
    if (const std::string device = DeviceKey(attempt, now); !device.empty()) return devices.Failed(device, now);
    pairs.Failed(PairKey(attempt), now);
    accounts.Failed(attempt.account, now);
    if (!attempt.client.empty()) clients.Failed(attempt.client, now);
}

void SignInGuard::Succeeded(const SignInAttempt& attempt, int64_t now) {
    if (const std::string device = DeviceKey(attempt, now); !device.empty()) {
        devices.Succeeded(device);
    } else {
        // The client's failures stay: signing in to an account of one's own between guesses
        // at others must not wipe them.
        pairs.Succeeded(PairKey(attempt));
        accounts.Succeeded(attempt.account);
    }
    if (attempt.client.empty()) return;
    if (knownPairs.size() >= maxKnownPairs && !knownPairs.contains(PairKey(attempt))) {
        std::erase_if(knownPairs, [&](const auto& entry) { return now - entry.second >= knownForSeconds; });
        // Down to nine tenths, so that the search for the oldest is not made for every success.
        while (knownPairs.size() >= maxKnownPairs / 10 * 9) {
            knownPairs.erase(std::min_element(knownPairs.begin(), knownPairs.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            }));
        }
    }
    knownPairs[PairKey(attempt)] = now;
}

}  // namespace Core
