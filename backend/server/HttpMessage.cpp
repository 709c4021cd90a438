/*
 * Looks up fields of a parsed request and builds what replies share: a JSON reply and the Date
 * text, cached per thread.
 */
#include "server/HttpMessage.h"

#include <cstdio>
#include <ctime>

namespace Server {

// The pointer goes into this request's own list; null means absent, unlike a parameter with an
// empty value.
const std::string* HttpRequest::Query(const std::string& name) const {
    for (const auto& [key, value] : query) {
        if (key == name) return &value;
    }
    return nullptr;
}

// The match is exact, so a name with capitals finds nothing; absent and empty headers look alike.
std::string HttpRequest::Header(const std::string& lowerName) const {
    const auto found = headers.find(lowerName);
    return found == headers.end() ? std::string() : found->second;
}

HttpReply JsonReply(int status, std::string json) {
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(json);
    return reply;
}

std::string HttpDate() {
    // Made once a second on each thread: every answer carries it.
    thread_local std::time_t madeFor = -1;
    thread_local std::string text;
    const std::time_t now = std::time(nullptr);
    if (now != madeFor) {
        static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        std::tm utc{};
        gmtime_r(&now, &utc);
        // The text takes 29 characters and its terminator, so 32 is enough; tm_year 127 gives
        // 2027.
        char line[32];
        std::snprintf(line, sizeof line, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday % 7], utc.tm_mday,
                      months[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
        text = line;
        // Set last: if the assignment above throws, the next call makes the text again.
        madeFor = now;
    }
    return text;
}

}  // namespace Server
