/*
 * Turns counts of recent failures into seconds of waiting, and picks which counts apply to a
 * sign-in try. A caller asks the guard's WaitFor before the password check and reports the outcome
 * with Failed or Succeeded; each call works out the keys from the attempt again and passes them to
 * the guard's throttles. The state lives in two database tables when a store was given, otherwise
 * in maps of this process. Database errors do not reach the caller: a failed read counts as no
 * failures, and a failed write is dropped.
 */
#include "core/SignInThrottle.h"

#include <algorithm>

#include "core/Store.h"

namespace Core {

// The throttles share sign_in_failures: a key there starts with the throttle's kind and a newline.
// Times are in the same seconds as the `now` the callers pass.
const char* const signInTablesSql =
    "CREATE TABLE IF NOT EXISTS sign_in_failures (key TEXT PRIMARY KEY, count BIGINT NOT NULL, last BIGINT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS sign_in_known (key TEXT PRIMARY KEY, last BIGINT NOT NULL);";

namespace {

// Old rows are cleared now and then rather than at every try.
constexpr unsigned pruneEvery = 256;

}  // namespace

// The wait starts with the failure that reaches freeFailures, at one second. With 5 free and a
// ceiling of 60, counts of 4, 5, 6, 10 and 11 give 0, 1, 2, 32 and 60.
int64_t SignInThrottle::WaitAfter(int count) const {
    if (count < limits.freeFailures) return 0;
    // The cap keeps the shift within 64 bits however high the count; 2^30 seconds is far above the
    // ceilings set below, so it changes no result.
    const int doublings = std::min(count - limits.freeFailures, 30);
    return std::min<int64_t>(int64_t{1} << doublings, limits.maxWaitSeconds);
}

// Counts nothing, only measures what is left of the wait. With 5 free, 7 failures and the last at
// 1000, the wait is 4 and ends at 1004: at 1001 the answer is 3, at 1004 it is 0.
int64_t SignInThrottle::WaitFor(const std::string& key, int64_t now) const {
    Failures failures;
    if (store) {
        // A database that cannot answer lets the try go on to the password check, which
        // cannot answer either.
        Result<Statement*> select = store->Prepare("SELECT count, last FROM sign_in_failures WHERE key = ?1");
        if (!select.Ok()) return 0;
        select.value->Bind(1, Stored(key));
        Result<bool> row = select.value->Step();
        if (!row.Ok() || !row.value) return 0;
        failures = Failures{static_cast<int>(select.value->Int(0)), select.value->Int(1)};
        // The store keeps and reuses this statement, so it is reset once its row is read rather
        // than left holding a read open.
        select.value->Reset();
    } else {
        const auto found = keys.find(key);
        if (found == keys.end()) return 0;
        failures = found->second;
    }
    // Rows outlive the quiet spell until a prune or a new failure, so their age must be checked
    // here.
    if (now - failures.last >= limits.forgetAfterSeconds) return 0;
    const int64_t until = failures.last + WaitAfter(failures.count);
    return until > now ? until - now : 0;
}

void SignInThrottle::Succeeded(const std::string& key) {
    if (!store) {
        keys.erase(key);
        return;
    }
    Result<Statement*> erase = store->Prepare("DELETE FROM sign_in_failures WHERE key = ?1");
    if (erase.Ok()) (void)erase.value->Bind(1, Stored(key)).Run();
}

void SignInThrottle::Failed(const std::string& key, int64_t now) {
    if (store) {
        // One statement, so that failures through several servers at once all count.
        Result<Statement*> count = store->Prepare(
            "INSERT INTO sign_in_failures (key, count, last) VALUES (?1, 1, ?2) ON CONFLICT (key) DO UPDATE SET "
            "count = CASE WHEN ?2 - sign_in_failures.last >= ?3 THEN 1 WHEN sign_in_failures.count >= 1048576 "
            "THEN 1048576 ELSE sign_in_failures.count + 1 END, last = ?2");
        // The CASE follows the same rule as the map below: 1 after a quiet spell, else one more,
        // stopping at 1048576 (1 << 20) so that the count always fits the int WaitFor reads it
        // into.
        if (count.Ok()) (void)count.value->Bind(1, Stored(key)).Bind(2, now).Bind(3, limits.forgetAfterSeconds).Run();
        if (++failuresSincePrune < pruneEvery) return;
        failuresSincePrune = 0;
        // Every throttle of the guard forgets after the same quiet spell, so one prune serves all.
        Result<Statement*> prune = store->Prepare("DELETE FROM sign_in_failures WHERE last < ?1");
        if (prune.Ok()) (void)prune.value->Bind(1, now - limits.forgetAfterSeconds).Run();
        return;
    }
    auto found = keys.find(key);
    if (found == keys.end()) {
        // Room is made before the insert, so the map never grows past maxKeys. The new entry
        // starts at 0 and is raised to 1 below.
        MakeRoom(now);
        found = keys.emplace(key, Failures{}).first;
    } else if (now - found->second.last >= limits.forgetAfterSeconds) {
        found->second.count = 0;
    }
    found->second.count = std::min(found->second.count + 1, 1 << 20);
    found->second.last = now;
}

// Forgotten keys go first; only if that is not enough do those with the oldest last failure go,
// and their counts with them. Each such eviction scans the whole map.
void SignInThrottle::MakeRoom(int64_t now) {
    if (keys.size() < limits.maxKeys) return;
    std::erase_if(keys, [&](const auto& entry) { return now - entry.second.last >= limits.forgetAfterSeconds; });
    while (keys.size() >= limits.maxKeys) {
        const auto oldest = std::min_element(
            keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
        keys.erase(oldest);
    }
}

// The limits are free failures, longest wait, quiet spell and most keys in memory. The quiet spell
// must stay equal in all four, since any throttle's prune deletes rows of the others by its own.
// The account throttle reaches its 10 second ceiling at 54 failures.
SignInGuard::SignInGuard(Store* store)
    : store(store),
      devices(ThrottleLimits{5, 60, 15 * 60, 100000}, store, "device"),
      pairs(ThrottleLimits{5, 60, 15 * 60, 100000}, store, "pair"),
      clients(ThrottleLimits{10, 300, 15 * 60, 100000}, store, "client"),
      accounts(ThrottleLimits{50, 10, 15 * 60, 100000}, store, "account") {}

// Gives the time of the last success even when it is too old to count; DeviceKey judges the age. A
// database error reads as not known, so the try falls under the stricter keys.
std::optional<int64_t> SignInGuard::KnownSince(const std::string& pair) const {
    if (!store) {
        const auto found = knownPairs.find(pair);
        if (found == knownPairs.end()) return std::nullopt;
        return found->second;
    }
    Result<Statement*> select = store->Prepare("SELECT last FROM sign_in_known WHERE key = ?1");
    if (!select.Ok()) return std::nullopt;
    select.value->Bind(1, pair);
    Result<bool> row = select.value->Step();
    if (!row.Ok() || !row.value) return std::nullopt;
    const int64_t last = select.value->Int(0);
    select.value->Reset();
    return last;
}

void SignInGuard::Remember(const std::string& pair, int64_t now) {
    if (!store) {
        // Only a pair not yet in the map needs room; a known one just gets a newer time.
        if (knownPairs.size() >= maxKnownPairs && !knownPairs.contains(pair)) {
            std::erase_if(knownPairs, [&](const auto& entry) { return now - entry.second >= knownForSeconds; });
            // Down to nine tenths, so that the search for the oldest is not made for every success.
            while (knownPairs.size() >= maxKnownPairs / 10 * 9) {
                knownPairs.erase(std::min_element(knownPairs.begin(), knownPairs.end(),
                                                  [](const auto& a, const auto& b) { return a.second < b.second; }));
            }
        }
        knownPairs[pair] = now;
        return;
    }
    Result<Statement*> remember = store->Prepare(
        "INSERT INTO sign_in_known (key, last) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET last = ?2");
    if (remember.Ok()) (void)remember.value->Bind(1, pair).Bind(2, now).Run();
    if (++successesSincePrune < pruneEvery) return;
    successesSincePrune = 0;
    Result<Statement*> prune = store->Prepare("DELETE FROM sign_in_known WHERE last < ?1");
    if (prune.Ok()) (void)prune.value->Bind(1, now - knownForSeconds).Run();
}

std::string SignInGuard::PairKey(const SignInAttempt& attempt) { return attempt.account + "\n" + attempt.client; }

// Empty means the try is judged as coming from an unknown device. The word "device" after the
// newline keeps token keys apart from address keys, as both go to the same throttle.
std::string SignInGuard::DeviceKey(const SignInAttempt& attempt, int64_t now) const {
    if (!attempt.deviceKey.empty()) return attempt.account + "\ndevice " + attempt.deviceKey;
    if (attempt.client.empty()) return {};
    const std::string pair = PairKey(attempt);
    const std::optional<int64_t> known = KnownSince(pair);
    if (!known || now - *known >= knownForSeconds) return {};
    return pair;
}

// For an unknown device the longest of the waits holds. An empty client has no count of its own,
// as it may stand for many callers.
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
    // The key is worked out before Remember runs below, so the failures forgiven are those that
    // judged this try; afterwards the same address would already count as known.
    if (const std::string device = DeviceKey(attempt, now); !device.empty()) {
        devices.Succeeded(device);
    } else {
        // The client's failures stay: signing in to an account of one's own between guesses
        // at others must not wipe them.
        pairs.Succeeded(PairKey(attempt));
        accounts.Succeeded(attempt.account);
    }
    // An unknown or shared address is not remembered: that would make everybody behind it a known
    // device of the account.
    if (attempt.client.empty()) return;
    Remember(PairKey(attempt), now);
}

}  // namespace Core
