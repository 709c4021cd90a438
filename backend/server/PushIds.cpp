#include "server/PushIds.h"

#include <string_view>

#include "core/Secrets.h"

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
        // Each character of a random token (URL-safe base64) carries six random bits.
        constexpr std::string_view base64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        const std::string token = Core::RandomToken();
        for (size_t i = 0; i < lastRandom.size(); ++i) {
            const size_t digit = i < token.size() ? base64.find(token[i]) : 0;
            lastRandom[i] = static_cast<uint8_t>(digit == std::string_view::npos ? 0 : digit);
        }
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
