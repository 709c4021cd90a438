/*
 * Keeps a small state per path: a write takes the current view as its base and then replaces that
 * view, while answers and deliveries update what the backend is known to hold.
 */
#include "cloud/WriteBases.h"

namespace Cloud {

std::optional<JsonText> WriteBases::Write(const std::string& path, const JsonText& mine) {
    PathState& state = paths[path];
    std::optional<JsonText> base;
    // With A seen, writing B returns A; writing C before an answer returns B. Once both are
    // answered, the next base is the seen value again.
    if (state.unconfirmed > 0) {
        base = state.newestWrite;
    } else {
        base = state.seen;
    }
    state.newestWrite = mine;
    ++state.unconfirmed;
    return base;
}

void WriteBases::Confirmed(const std::string& path, const std::optional<JsonText>& stored) {
    const auto found = paths.find(path);
    // An answer arriving after Clear finds no entry and must not create one.
    if (found == paths.end()) return;
    // Clear followed by Seen leaves an entry with a count of 0; a late answer must not push it
    // below that.
    if (found->second.unconfirmed > 0) --found->second.unconfirmed;
    if (stored) found->second.seen = *stored;
}

void WriteBases::Seen(const std::string& path, const JsonText& value) { paths[path].seen = value; }

}  // namespace Cloud
