/*
 * Wires the cloud layer to a working local backend and drives it frame by frame, so a test decides
 * when asynchronous results arrive. Requests from the game pass through RecordingBackend, which
 * notes some of them and forwards them to `local`; test preparation calls `local` directly and
 * leaves the counts alone. Results come back through the runtime's completion queue, so the
 * helpers wait for the backend first and drain the queue second. SetUp clears the static cloud
 * state before installing the layer, and TearDown clears it again while the objects it was given
 * still exist.
 */
#pragma once
// A runtime, the local backend on an in-memory core seeded like a deployment (quest
// constants, version, house account), the development social kit and the cloud layer
// installed on them. The backend is wrapped to record what the game asked of it.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/DataInterface.h"
#include "cloud/DevSocialKit.h"
#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtils.h"
#include "cloud/LocalBackend.h"
#include "common/DataFolder.h"
#include "core/BackendCore.h"
#include "engine/Clock.h"
#include "engine/CompletionQueue.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "records/NewPlayerRecords.h"
#include "records/RecordJson.h"

namespace CloudTest {

// Goes into both the backend options and the game settings, so the two name the same house
// account.
inline constexpr const char* houseEmail = "house@mealvillage.dev";
// Shared by the accounts MakeAccount creates, so a test can sign in knowing just the email.
inline constexpr const char* password = "secret123";

struct LoggedEvent {
    std::string name;
    double value;
    Cloud::EventParams params;
};

// Forwards every request to the local backend and remembers writes, subscriptions and events.
class RecordingBackend : public Cloud::Backend {
public:
    explicit RecordingBackend(Cloud::Backend& inner) : inner(inner) {}

    // Kept in call order and added before the request is forwarded, so a write that the backend
    // refuses is counted too.
    std::vector<std::pair<std::string, std::string>> sets;
    // Subscriptions made per path; Unsubscribe does not lower the number. Reading with [] adds a
    // zero entry, so use count() to check that a path was never asked for.
    std::map<std::string, int> subscribes;
    std::vector<LoggedEvent> events;

    // Matches the whole path; each comparison adds 0 or 1.
    int SetsTo(const std::string& path) const {
        int count = 0;
        for (const auto& [p, json] : sets) count += p == path;
        return count;
    }
    // Compares plain text, not path segments: "PlayerData/ab" also counts a write to
    // "PlayerData/abc". End the prefix with a slash to stay inside one branch.
    int SetsUnder(const std::string& prefix) const {
        int count = 0;
        for (const auto& [p, json] : sets) count += p.starts_with(prefix);
        return count;
    }
    // Returns copies, so the result stays valid when later events make `events` grow.
    std::vector<LoggedEvent> EventsNamed(const std::string& name) const {
        std::vector<LoggedEvent> found;
        for (const LoggedEvent& e : events)
            if (e.name == name) found.push_back(e);
        return found;
    }

    void CreateAccount(const std::string& email, const std::string& pw, Done<Cloud::AuthResult> done) override {
        inner.CreateAccount(email, pw, std::move(done));
    }
    void SignIn(const std::string& email, const std::string& pw, Done<Cloud::AuthResult> done) override {
        inner.SignIn(email, pw, std::move(done));
    }
    void SignInWithAccessToken(const std::string& provider, const std::string& token,
                               Done<Cloud::AuthResult> done) override {
        inner.SignInWithAccessToken(provider, token, std::move(done));
    }
    void SignOut() override { inner.SignOut(); }
    std::optional<Cloud::BackendUser> CurrentUser() const override { return inner.CurrentUser(); }
    void Set(const std::string& path, const std::string& json, Done<Cloud::BackendStatus> done) override {
        sets.emplace_back(path, json);
        inner.Set(path, json, std::move(done));
    }
    void GetOnce(const std::string& path, Done<Cloud::ValueResult> done) override { inner.GetOnce(path, std::move(done)); }
    SubscriptionId Subscribe(const std::string& path, Done<Cloud::ValueResult> onValue) override {
        ++subscribes[path];
        return inner.Subscribe(path, std::move(onValue));
    }
    void Unsubscribe(SubscriptionId id) override { inner.Unsubscribe(id); }
    void QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                             Done<Cloud::KeysResult> done) override {
        inner.QueryChildKeysEqual(path, field, value, std::move(done));
    }
    void Upload(const std::string& file, const std::string& name, Done<Cloud::AddressResult> done) override {
        inner.Upload(file, name, std::move(done));
    }
    void GetDownloadAddress(const std::string& name, Done<Cloud::AddressResult> done) override {
        inner.GetDownloadAddress(name, std::move(done));
    }
    void RegisterInstallation(Done<Cloud::TokenResult> done) override { inner.RegisterInstallation(std::move(done)); }
    void SetMessageHandler(std::function<void(const Cloud::PushMessage&)> handler) override {
        inner.SetMessageHandler(std::move(handler));
    }
    void LogEvent(const std::string& name, double value, const Cloud::EventParams& params) override {
        events.push_back(LoggedEvent{name, value, params});
        inner.LogEvent(name, value, params);
    }

private:
    // Not owned, so the inner backend must outlive this wrapper. The fixture declares `local`
    // before `backend`, which destroys them in the right order.
    Cloud::Backend& inner;
};

// These three are reached through static calls, so what they hold would otherwise pass from one
// test to the next in the same process.
inline void ResetCloud() {
    FirebaseUtils::ResetForTests();
    DataInterface::ResetForTests();
    FirebaseController::ResetForTests();
}

// The order of the members matters because they are destroyed in reverse: the kit before the
// wrapper, the wrapper before `local`, and the runtime, whose queue, clock and log the others were
// given, last.
struct CloudFixture : testing::Test {
    Engine::Runtime runtime;
    Engine::LogCapture logs{runtime.GetLog()};
    std::unique_ptr<Cloud::LocalBackend> local;
    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<Cloud::DevSocialKit> kit;
    GameSettings settings;

    // Options of the backend before SetUp opens it.
    virtual Cloud::LocalBackendOptions BackendOptions() {
        Cloud::LocalBackendOptions options;
        // The backend gets the clock that SetUp fixes, so a test that advances it moves the time
        // for both sides.
        options.clock = &runtime.GetClock();
        options.fastPasswordHashing = true;
        Core::Result<std::string> seed = Core::ReadSeedFile(Common::FindDataFolder("config").folder / "seed.json");
        // EXPECT and not ASSERT, because a fatal assertion of GoogleTest returns without a value
        // and does not compile in a function that has to return one.
        EXPECT_TRUE(seed.Ok()) << seed.error;
        options.seedJson = seed.value;
        options.houseAccountEmail = houseEmail;
        return options;
    }

    void SetUp() override {
        ResetCloud();
        // A fixed second makes keys built from the time predictable, such as an activity mark
        // ending in 1700000000.
        runtime.GetClock().SetFixed(1700000000);
        std::string error;
        local = Cloud::LocalBackend::Open(BackendOptions(), runtime.Completions(), error);
        ASSERT_TRUE(local) << error;
        backend = std::make_unique<RecordingBackend>(*local);
        settings.houseAccountEmail = houseEmail;
        settings.MyStorageBucket = "gs://mealvillage-test.appspot.com/";
        // Install takes the kit by reference, so the kit has to exist first, and the kit in turn
        // needs the wrapped backend.
        MakeKit(std::nullopt);
        FirebaseUtils::Install(*backend, *kit, settings);
    }

    void TearDown() override {
        // Clears the layer while the kit and the backend it was installed with are still there.
        // The wait below lets running backend work end before the members are destroyed.
        ResetCloud();
        kit.reset();
        local->WaitForIdle();
    }

    // The new kit replaces and destroys the previous one, so a reference taken from *kit before
    // the call is no longer valid afterwards.
    void MakeKit(std::optional<std::string> identity) {
        Cloud::DevSocialKitOptions options;
        options.identity = std::move(identity);
        // A plain pointer kept inside the kit's options, so `local` has to outlive the kit.
        // TearDown resets the kit first.
        Cloud::LocalBackend* issuer = local.get();
        options.issueToken = [issuer](const std::string& provider, const std::string& subject, const std::string& email,
                                      const std::string& name) {
            return issuer->IssueDevelopmentAccessToken(provider, subject, email, name);
        };
        kit = std::make_unique<Cloud::DevSocialKit>(std::move(options), *backend, runtime.Completions(),
                                                    runtime.GetLog());
    }

    // Frames until the backend is idle and nothing waits in the completion queue.
    void Settle() {
        // A frame may send requests, and waiting for the backend lets their completions reach the
        // queue. Checking the queue before that wait could find it empty while work is still
        // running. A completion may send further requests, so a queue that is not empty means
        // another frame. The limit of 100 turns an exchange that never ends into a failure instead
        // of a hang.
        for (int frame = 0; frame < 100; ++frame) {
            runtime.Step(0.02f);
            local->WaitForIdle();
            if (runtime.Completions().Empty()) return;
        }
        ADD_FAILURE() << "the cloud layer did not settle";
    }

    // The controller as the login scene makes it, woken and past its first frame.
    FirebaseController& StartController() {
        FirebaseController& controller = FirebaseController::instance();
        Settle();
        return controller;
    }

    // An account made directly on the backend with a new player's records, then signed out.
    std::string MakeAccount(const std::string& email, const std::string& playerName = "",
                            const std::vector<std::string>& friendIds = {}) {
        // The callback writes into this local variable, so it has to run before the function
        // returns: WaitForIdle lets the backend finish, then RunPending delivers. No frame is
        // stepped, so game objects do not move on in between.
        std::optional<Cloud::AuthResult> made;
        local->CreateAccount(email, password, [&](const Cloud::AuthResult& r) { made = r; });
        local->WaitForIdle();
        runtime.Completions().RunPending();
        EXPECT_TRUE(made && made->Ok()) << (made ? made->error : "no completion");
        if (!made || !made->user) return {};
        const std::string id = made->user->id;
        // Without a name the email becomes the player name, which is the field the friend search
        // is tested against.
        PlayerData record = GetInitializedPlayerData(id, playerName.empty() ? email : playerName);
        for (const std::string& friendId : friendIds) record.friends->push_back(Friend{"", friendId, std::nullopt});
        // Both records are written before the sign-out, while the new account is still the current
        // user. The sign-out also means that a test has to sign its player in after the last
        // account it makes.
        local->Set("PlayerData/" + id, ToJson(record));
        local->Set("PlayerQuestData/" + id, ToJson(GetInitializedQuestData()));
        local->SignOut();
        local->WaitForIdle();
        runtime.Completions().RunPending();
        return id;
    }

    // The stored value at a path, read as the signed-in user (none when absent or refused).
    std::optional<std::string> Stored(const std::string& path) {
        std::optional<Cloud::ValueResult> read;
        // Asks `local` and not the game's cache, so the result is what the backend holds. An
        // absent value gives none and passes, while a refused read fails the test. Draining the
        // queue can also run completions the game was waiting for.
        local->GetOnce(path, [&](const Cloud::ValueResult& r) { read = r; });
        local->WaitForIdle();
        runtime.Completions().RunPending();
        EXPECT_TRUE(read && read->Ok()) << (read ? read->error : "no completion");
        return read ? read->json : std::nullopt;
    }

    // Null both when the path holds nothing and when its JSON does not read as a player record.
    std::shared_ptr<PlayerData> StoredPlayer(const std::string& id) {
        std::optional<std::string> json = Stored("PlayerData/" + id);
        if (!json) return nullptr;
        ReadResult<PlayerData> read = FromJson<PlayerData>(*json);
        return read.record ? std::make_shared<PlayerData>(*read.record) : nullptr;
    }

    bool Logged(Engine::LogLevel level, const std::string& line) const { return logs.Contains(level, line); }

    // Tests compare the whole list after logs.Clear(), so an extra or missing line fails as well
    // as a wrong one.
    std::vector<std::string> InfoLines() const {
        std::vector<std::string> lines;
        for (const Engine::LogLine& line : logs.Lines())
            if (line.level == Engine::LogLevel::Info) lines.push_back(line.text);
        return lines;
    }

    // Signs in through the game's own road and lets everything arrive.
    void SignInAs(const std::string& email) {
        StartController();
        Data().SignIn(email, password);
        Settle();
    }

    // Calls StartUp on each use, so it also works right after DataInterface::ResetForTests. Do not
    // keep the reference across such a reset.
    DataInterface& Data() {
        DataInterface::StartUp();
        return *DataInterface::instance();
    }
    const Records::Text& CurrentPlayer() { return Data().playerId; }
};

}  // namespace CloudTest
