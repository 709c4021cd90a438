#pragma once
// Internal: slows down password guessing. Each key (an account's e-mail, a client) may fail
// a few times freely; after that it must wait before its next try, twice as long after each
// further failure, up to a ceiling. A try made while waiting is refused unchecked and does
// not lengthen the wait, so an attacker cannot keep an account's owner out for longer than
// the ceiling. A success, or a quiet spell, forgives the failures.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace Core {

struct ThrottleLimits {
    int freeFailures = 5;
    int64_t maxWaitSeconds = 60;
    int64_t forgetAfterSeconds = 15 * 60;
    size_t maxKeys = 100000;  // memory stays bounded whatever the number of keys tried
};

class SignInThrottle {
public:
    explicit SignInThrottle(ThrottleLimits limits) : limits(limits) {}

    // Seconds `key` must still wait before it may try; 0 when it may try now.
    int64_t WaitFor(const std::string& key, int64_t now) const;
    void Failed(const std::string& key, int64_t now);
    void Succeeded(const std::string& key) { keys.erase(key); }

private:
    struct Failures {
        int count = 0;
        int64_t last = 0;  // time of the latest failure
    };
    int64_t WaitAfter(int count) const;
    void MakeRoom(int64_t now);

    ThrottleLimits limits;
    std::map<std::string, Failures> keys;
};

}  // namespace Core
