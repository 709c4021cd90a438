/*
 * Stores the signed-in player's id and display details as one small JSON file in the profile
 * folder, reads them back and deletes them. The id decides whether a record counts, both when
 * writing and when reading.
 */
#include "cloud/KeptUser.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cloud/RestAnswers.h"
#include "common/AtomicFile.h"
#include "engine/Log.h"

namespace Cloud {

std::optional<BackendUser> ReadKeptUser(const std::filesystem::path& profileFolder) {
    // Without this check the bare file name would resolve against the working directory.
    if (profileFolder.empty()) return std::nullopt;
    std::ifstream in(profileFolder / KeptUserFileName, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    const nlohmann::json kept = nlohmann::json::parse(text.str(), nullptr, false);
    BackendUser user{TextField(kept, "id"), TextField(kept, "email"), TextField(kept, "displayName"),
                     TextField(kept, "photoUrl")};
    if (user.id.empty()) return std::nullopt;
    return user;
}

void KeepUser(const std::filesystem::path& profileFolder, const BackendUser& user, Engine::Log& log) {
    // A user without an id is not written, and a file from earlier stays as it is.
    if (profileFolder.empty() || user.id.empty()) return;
    const nlohmann::json kept = {
        {"id", user.id}, {"email", user.email}, {"displayName", user.displayName}, {"photoUrl", user.photoUrl}};
    std::string error;
    if (!Common::WriteFileAtomically(profileFolder / KeptUserFileName, kept.dump(), error)) {
        log.Warning("the signed-in player is not kept for the next run: " + error);
    }
}

void ForgetKeptUser(const std::filesystem::path& profileFolder) {
    if (profileFolder.empty()) return;
    // The error_code overload reports failure without throwing, and a file already gone is no
    // error.
    std::error_code ignored;
    std::filesystem::remove(profileFolder / KeptUserFileName, ignored);
}

}  // namespace Cloud
