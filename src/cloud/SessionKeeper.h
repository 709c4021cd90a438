#pragma once
// The signed-in account's tokens, as a transport's worker thread holds them. The refresh
// token is also kept, encrypted, in the profile folder, so that the next run continues the
// session (the saved player id is resumed without a new sign-in) until it ends. What the
// store has to say (a damaged file moved aside, a folder it cannot write) goes to the log.
// One thread at a time.
#include <filesystem>
#include <memory>
#include <string>

namespace Engine {
class Log;
class ProtectedStore;
}  // namespace Engine

namespace Cloud {

class SessionKeeper {
public:
    // An empty folder keeps the tokens in memory only (tests). The log must outlive this.
    SessionKeeper(const std::filesystem::path& folder, Engine::Log& log);
    ~SessionKeeper();
    SessionKeeper(const SessionKeeper&) = delete;
    SessionKeeper& operator=(const SessionKeeper&) = delete;

    const std::string& IdToken() const { return idToken; }
    const std::string& RefreshToken() const { return refreshToken; }
    // The refresh token an earlier run kept; empty when there is none.
    std::string Kept() const;
    // A sign-in or a renewal: the new tokens replace the old ones, here and in the profile.
    void Begin(std::string newIdToken, std::string newRefreshToken);
    // Forgets the session, here and in the profile.
    void End();

    // The store's folder inside the profile folder.
    static constexpr const char* FolderName = "session";

private:
    std::string idToken;
    std::string refreshToken;
    std::unique_ptr<Engine::ProtectedStore> store;
};

}  // namespace Cloud
