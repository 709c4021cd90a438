#pragma once
// Who the session kept in the profile signs in (SessionKeeper.h keeps its tokens), so that
// the next run names its player as soon as the transport opens, before the session has
// been renewed over the network: a page reloaded, or opened again without a connection,
// resumes its player at once. Names only, nothing that signs in: the file is plain JSON.
#include <filesystem>
#include <optional>

#include "cloud/Backend.h"

namespace Engine {
class Log;
}

namespace Cloud {

// None when nothing is kept, or the file is damaged (a damaged one is ignored).
std::optional<BackendUser> ReadKeptUser(const std::filesystem::path& profileFolder);
// An empty folder keeps nothing; a file that cannot be written is logged.
void KeepUser(const std::filesystem::path& profileFolder, const BackendUser& user, Engine::Log& log);
void ForgetKeptUser(const std::filesystem::path& profileFolder);

inline constexpr const char* KeptUserFileName = "session-user.json";

}  // namespace Cloud
