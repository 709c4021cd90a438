#include "server/PushIds.h"

#include <openssl/rand.h>

namespace Server {

std::string PushIds::Next(int64_t now) {
    std::lock_guard lock(mutex);
    if (now <= lastTime) {
        // Count up the random part; past its end, into the next millisecond.
        size_t i = lastRandom.size();
        while (i > 0 && lastRandom[i - 1] == 63) lastRandom[--i] = 0;
        if (i > 0)
            ++lastRandom[i - 1];
        else
            ++lastTime;
        now = lastTime;
    } else {
        // 256 is a multiple of 64: each byte's low six bits are uniform.
        if (RAND_bytes(lastRandom.data(), static_cast<int>(lastRandom.size())) != 1) lastRandom.fill(0);
        for (uint8_t& digit : lastRandom) digit &= 63;
        lastTime = now;
    }
    std::string id(20, '-');
    int64_t time = now;
    for (int i = 7; i >= 0; --i) {
        id[static_cast<size_t>(i)] = alphabet[time % 64];
        time /= 64;
    }
    for (size_t i = 0; i < lastRandom.size(); ++i) id[8 + i] = alphabet[lastRandom[i]];
    return id;
}

}  // namespace Server
