#pragma once
// Keys for children added by POST: 20 characters that sort in the order they were made,
// an 8-character time part (milliseconds since 1970-01-01 UTC) and 12 random characters,
// all from an alphabet that sorts in ASCII order. Keys made in the same millisecond (or
// after the clock went back) count up from the last one, so they still sort. Thread-safe.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace Server {

class PushIds {
public:
    std::string Next(int64_t nowMilliseconds);

    static constexpr const char* alphabet = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

private:
    std::mutex mutex;
    int64_t lastTime = -1;
    std::array<uint8_t, 12> lastRandom{};
};

}  // namespace Server
