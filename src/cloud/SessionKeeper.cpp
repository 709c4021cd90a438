/*
 * Holds both tokens in memory and mirrors only the refresh token to the store; the id token is
 * never written there. End() is Begin() with empty tokens, which deletes the stored entry.
 */
#include "cloud/SessionKeeper.h"

#include "engine/Prefs.h"

namespace Cloud {
namespace {

constexpr const char* refreshTokenKey = "refreshToken";

}  // namespace

SessionKeeper::SessionKeeper(const std::filesystem::path& folder, Engine::Log& log) {
    if (!folder.empty()) store = std::make_unique<Engine::ProtectedStore>(folder / FolderName, log);
}

// Defined here because the header only forward-declares ProtectedStore, and unique_ptr needs the
// complete type to delete it.
SessionKeeper::~SessionKeeper() = default;

std::string SessionKeeper::Kept() const {
    if (!store) return {};
    return store->Get(refreshTokenKey).value_or("");
}

void SessionKeeper::Begin(std::string newIdToken, std::string newRefreshToken) {
    idToken = std::move(newIdToken);
    refreshToken = std::move(newRefreshToken);
    if (!store) return;
    if (refreshToken.empty()) {
        store->Delete(refreshTokenKey);
    } else {
        store->Set(refreshTokenKey, refreshToken);
    }
}

void SessionKeeper::End() { Begin("", ""); }

}  // namespace Cloud
