#pragma once
// What each database path looked like to the game when it wrote there, so that a transport
// can send only the write's changes (WritePatch.h) or merge it with what others stored
// meanwhile (JsonMerge.h). Mirrors what the
// game sees: while a write of this device waits for the backend, the newest such write;
// otherwise the value the backend last delivered. A path the game never read or wrote has
// no base: a write there is merged as if it started from nothing, so it never removes what
// the game did not know was there. Frame thread only.
#include <map>
#include <optional>
#include <string>

#include "cloud/JsonMerge.h"

namespace Cloud {

class WriteBases {
public:
    // The base of a write the game makes now (none: unknown); `mine` becomes the path's view.
    std::optional<JsonText> Write(const std::string& path, const JsonText& mine);
    // The backend's answer to one write to the path arrived: what it stored, or none when
    // it refused the write.
    void Confirmed(const std::string& path, const std::optional<JsonText>& stored);
    // The backend delivered this value for the path (a notification, a read).
    void Seen(const std::string& path, const JsonText& value);
    // A new account: nothing seen before counts.
    void Clear() { paths.clear(); }

private:
    struct PathState {
        std::optional<JsonText> seen;  // unset until the backend delivered a value
        JsonText newestWrite;
        int unconfirmed = 0;
    };
    std::map<std::string, PathState> paths;
};

}  // namespace Cloud
