#pragma once
// A seeded runtime, the local backend on a core seeded like a deployment (quest constants,
// version, house account), the development social kit and the cloud layer installed on
// them. The backend is wrapped to record what the game asked of it. The process-wide state
// is reset before and after each test.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/DataInterface.h"
#include "cloud/DevSocialKit.h"
#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtils.h"
#include "cloud/LocalBackend.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "records/Records.h"
#include "support/RecordingBackend.h"

namespace TestSupport {

inline constexpr const char* houseEmail = "house@mealvillage.dev";
inline constexpr const char* password = "secret123";

struct CloudFixture : testing::Test {
    static constexpr int64_t Now = 1700000000;

    Engine::Runtime runtime{TestRuntimeOptions()};
    Engine::LogCapture logs{runtime.GetLog()};
    std::unique_ptr<Cloud::LocalBackend> local;
    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<Cloud::DevSocialKit> kit;
    GameSettings settings;

    // Seeded, so that draws repeat.
    static Engine::RuntimeOptions TestRuntimeOptions();
    // Options of the backend before SetUp opens it.
    virtual Cloud::LocalBackendOptions BackendOptions();

    void SetUp() override;
    void TearDown() override;

    // A new development social kit that signs in as `identity` (none: the kit's default).
    void MakeKit(std::optional<std::string> identity);

    // TestSupport::Settle on this fixture's runtime and backend.
    bool Settle(const std::function<bool()>& done = {}, std::source_location where = std::source_location::current());

    // The controller as the login scene makes it, woken and past its first frame.
    FirebaseController& StartController();

    // An account made directly on the backend with a new player's records, then signed out.
    std::string MakeAccount(const std::string& email, const std::string& playerName = "",
                            const std::vector<std::string>& friendIds = {});

    // The stored value at a path, read as the signed-in user (none when absent or refused).
    std::optional<std::string> Stored(const std::string& path);
    std::shared_ptr<PlayerData> StoredPlayer(const std::string& id);

    bool Logged(Engine::LogLevel level, const std::string& line) const { return logs.Contains(level, line); }
    std::vector<std::string> InfoLines() const;

    // Signs in through the game's own road and lets everything arrive.
    void SignInAs(const std::string& email);

    DataInterface& Data();
    const Records::Text& CurrentPlayer() { return Data().playerId; }
};

// Plus a player who signed up through the game and whose records have all arrived; what
// the sign-up wrote is forgotten by the recording backend.
struct SignedInPlayer : CloudFixture {
    std::string playerId;
    // Empty: no file storage. Set it in a derived fixture's constructor to store files.
    std::filesystem::path profileFolder;

    Cloud::LocalBackendOptions BackendOptions() override;
    void SetUp() override;

    static std::shared_ptr<PlayerData> Record() { return FirebaseController::instance().playerData(); }
    int PlayerWrites() const { return backend->SetsTo("PlayerData/" + playerId); }
    using CloudFixture::Stored;
    // The player's record as the database holds it now.
    PlayerData Stored();
};

}  // namespace TestSupport
