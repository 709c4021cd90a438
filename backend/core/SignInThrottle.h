#pragma once
// Internal: slows down password guessing.
//
// SignInThrottle counts failures by key: each key may fail a few times freely; after that it
// must wait before its next try, twice as long after each further failure, up to a ceiling.
// A try made while waiting is refused unchecked and does not lengthen the wait. A success,
// or a quiet spell, forgives the failures.
//
// SignInGuard decides which keys judge a sign-in, so that an attacker cannot keep an
// account's owner out:
//  - a known device (one holding a live refresh token of the account, or an address that has
//    signed in to the account before) is judged by its own failures only, whoever else fails;
//  - any other try is judged by the failures of its (account, address) pair, of its address
//    across accounts, and of the account from all unknown devices together. The last guards
//    against guesses spread over many addresses; its ceiling is short, so a guesser whose own
//    pair is waiting leaves the owner room to sign in from a new device as well.
// Callers on one shared address (loopback) are one client: there only a refresh token tells
// the owner apart.
//
// Given a store, the failures and the known addresses are kept in its database (the tables
// of signInTablesSql), so that every server over one database judges a try by the same
// failures: N servers do not allow N times the guesses. Without one they are kept in memory.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Core {

class Store;

// The tables, in a form SQLite and PostgreSQL both take.
extern const char* const signInTablesSql;

struct ThrottleLimits {
    int freeFailures = 5;
    int64_t maxWaitSeconds = 60;
    int64_t forgetAfterSeconds = 15 * 60;
    size_t maxKeys = 100000;  // memory stays bounded whatever the number of keys tried
};

class SignInThrottle {
public:
    explicit SignInThrottle(ThrottleLimits limits) : limits(limits) {}
    // Kept in the store's database, its keys apart from other throttles' by `kind`.
    SignInThrottle(ThrottleLimits limits, Store* store, std::string kind)
        : limits(limits), store(store), kind(std::move(kind)) {}

    // Seconds `key` must still wait before it may try; 0 when it may try now.
    int64_t WaitFor(const std::string& key, int64_t now) const;
    void Failed(const std::string& key, int64_t now);
    void Succeeded(const std::string& key);

private:
    struct Failures {
        int count = 0;
        int64_t last = 0;  // time of the latest failure
    };
    int64_t WaitAfter(int count) const;
    void MakeRoom(int64_t now);
    std::string Stored(const std::string& key) const { return kind + "\n" + key; }

    ThrottleLimits limits;
    std::map<std::string, Failures> keys;
    Store* store = nullptr;
    std::string kind;
    unsigned failuresSincePrune = 0;
};

// Who tries to sign in to which account.
struct SignInAttempt {
    std::string account;  // the account's e-mail key
    std::string client;   // the client's own network address; empty: unknown or shared
    // Set when the try carries a live refresh token of this account: what names that device.
    std::string deviceKey;
};

class SignInGuard {
public:
    // Null: everything in memory, for this process alone.
    explicit SignInGuard(Store* store = nullptr);
    int64_t WaitFor(const SignInAttempt& attempt, int64_t now) const;
    void Failed(const SignInAttempt& attempt, int64_t now);
    // Forgives what judged the try and remembers its address as one the account signs in from.
    void Succeeded(const SignInAttempt& attempt, int64_t now);

    static constexpr int64_t knownForSeconds = 30 * 24 * 3600;

private:
    static std::string PairKey(const SignInAttempt& attempt);
    std::string DeviceKey(const SignInAttempt& attempt, int64_t now) const;  // empty: not known

    std::optional<int64_t> KnownSince(const std::string& pair) const;
    void Remember(const std::string& pair, int64_t now);

    Store* store;
    SignInThrottle devices;
    SignInThrottle pairs;
    SignInThrottle clients;
    SignInThrottle accounts;
    std::map<std::string, int64_t> knownPairs;  // pair key -> time of its latest success
    static constexpr size_t maxKnownPairs = 100000;
    unsigned successesSincePrune = 0;
};

}  // namespace Core
