/*
 * Runs the game's account and record code against a local backend with a fixed clock and seed.
 * SetUp opens the backend on the runtime's clock and completion queue, wraps it in a recorder and
 * installs the wrapper with a social kit, while the helpers that prepare or read data talk to the
 * local backend directly and so stay out of the record. Results come back through the queue, so a
 * helper must wait for the backend and then run the pending completions before it reads one.
 * SignedInPlayer builds on this and signs up a new player before each test.
 */
#include "support/CloudFixture.h"

#include "common/DataFolder.h"
#include "core/BackendCore.h"
#include "engine/Clock.h"
#include "engine/CompletionQueue.h"
#include "records/NewPlayerRecords.h"
#include "records/RecordJson.h"
#include "support/ProcessState.h"
#include "support/Settle.h"

namespace TestSupport {

Engine::RuntimeOptions CloudFixture::TestRuntimeOptions() {
    Engine::RuntimeOptions options;
    options.seed = 7;
    return options;
}

Cloud::LocalBackendOptions CloudFixture::BackendOptions() {
    Cloud::LocalBackendOptions options;
    options.clock = &runtime.GetClock();
    options.fastPasswordHashing = true;
    Core::Result<std::string> seed = Core::ReadSeedFile(Common::FindDataFolder("config").folder / "seed.json");
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. A failed read
    // marks the test as failed, but setup carries on.
    EXPECT_TRUE(seed.Ok()) << seed.error;
    options.seedJson = seed.value;
    options.houseAccountEmail = houseEmail;
    return options;
}

void CloudFixture::SetUp() {
    // Comes first, so that no state kept for the whole process by an earlier test meets the new
    // backend.
    ResetProcessState();
    // Set before the backend opens, as the backend is handed this same clock.
    runtime.GetClock().SetFixed(Now);
    std::string error;
    local = Cloud::LocalBackend::Open(BackendOptions(), runtime.Completions(), runtime.GetLog(), error);
    ASSERT_TRUE(local) << error;
    backend = std::make_unique<RecordingBackend>(*local);
    settings.houseAccountEmail = houseEmail;
    settings.MyStorageBucket = "gs://mealvillage-test.appspot.com/";
    // Needs both the local backend and the recorder to exist, and must itself come before Install,
    // which takes the kit by reference.
    MakeKit(std::nullopt);
    FirebaseUtils::Install(*backend, *kit, settings);
}

void CloudFixture::TearDown() {
    // Nothing may reach the backend and the kit once they are gone.
    ResetProcessState();
    // The backend may be missing if SetUp failed to open it. Its remaining work is finished before
    // the kit goes.
    if (local) local->WaitForIdle();
    kit.reset();
}

void CloudFixture::MakeKit(std::optional<std::string> identity) {
    Cloud::DevSocialKitOptions options;
    options.identity = std::move(identity);
    // The token callback holds a plain pointer, so the local backend must live as long as any kit
    // made here.
    Cloud::LocalBackend* issuer = local.get();
    options.issueToken = [issuer](const std::string& provider, const std::string& subject, const std::string& email,
                                  const std::string& name) {
        return issuer->IssueDevelopmentAccessToken(provider, subject, email, name);
    };
    kit = std::make_unique<Cloud::DevSocialKit>(std::move(options), *backend, runtime.Completions(), runtime.GetLog());
}

bool CloudFixture::Settle(const std::function<bool()>& done, std::source_location where) {
    return TestSupport::Settle(runtime, *local, done, where);
}

FirebaseController& CloudFixture::StartController() {
    FirebaseController& controller = FirebaseController::instance();
    Settle();
    return controller;
}

// Creates an account with its player and quest records and leaves nobody signed in, so a test can
// prepare several players before signing in as one. Returns an empty id if the account could not
// be made.
std::string CloudFixture::MakeAccount(const std::string& email, const std::string& playerName,
                                      const std::vector<std::string>& friendIds) {
    // Filled by a callback that refers to this local variable, so the completions must run before
    // the function returns. Still empty afterwards means that no answer came.
    std::optional<Cloud::AuthResult> made;
    local->CreateAccount(email, password, [&](const Cloud::AuthResult& r) { made = r; });
    local->WaitForIdle();
    runtime.Completions().RunPending();
    EXPECT_TRUE(made && made->Ok()) << (made ? made->error : "no completion");
    if (!made || !made->user) return {};
    const std::string id = made->user->id;
    PlayerData record = GetInitializedPlayerData(id, playerName.empty() ? email : playerName);
    for (const std::string& friendId : friendIds) record.friends->push_back(Friend{"", friendId, std::nullopt});
    local->Set("PlayerData/" + id, ToJson(record));
    local->Set("PlayerQuestData/" + id, ToJson(GetInitializedQuestData()));
    local->SignOut();
    local->WaitForIdle();
    runtime.Completions().RunPending();
    return id;
}

// Empty when nothing is stored at the path. A read that fails also marks the test as failed.
std::optional<std::string> CloudFixture::Stored(const std::string& path) {
    std::optional<Cloud::ValueResult> read;
    local->GetOnce(path, [&](const Cloud::ValueResult& r) { read = r; });
    local->WaitForIdle();
    runtime.Completions().RunPending();
    EXPECT_TRUE(read && read->Ok()) << (read ? read->error : "no completion");
    return read ? read->json : std::nullopt;
}

// Null stands both for a missing record and for one that cannot be read.
std::shared_ptr<PlayerData> CloudFixture::StoredPlayer(const std::string& id) {
    std::optional<std::string> json = Stored("PlayerData/" + id);
    if (!json) return nullptr;
    ReadResult<PlayerData> read = FromJson<PlayerData>(*json);
    return read.record ? std::make_shared<PlayerData>(*read.record) : nullptr;
}

std::vector<std::string> CloudFixture::InfoLines() const {
    std::vector<std::string> lines;
    for (const Engine::LogLine& line : logs.Lines())
        if (line.level == Engine::LogLevel::Info) lines.push_back(line.text);
    return lines;
}

void CloudFixture::SignInAs(const std::string& email) {
    // The controller is running and settled before the sign-in, so it is there when the user
    // changes.
    StartController();
    Data().SignIn(email, password);
    Settle();
}

DataInterface& CloudFixture::Data() {
    DataInterface::StartUp();
    return *DataInterface::instance();
}

Cloud::LocalBackendOptions SignedInPlayer::BackendOptions() {
    Cloud::LocalBackendOptions options = CloudFixture::BackendOptions();
    options.profileFolder = profileFolder;
    return options;
}

void SignedInPlayer::SetUp() {
    CloudFixture::SetUp();
    // A fatal assertion only leaves the function it stands in, so a failed base setup has to be
    // noticed here before the backend is used.
    if (HasFatalFailure()) return;
    FirebaseController::instance();
    FirebaseUtils::SignUp("ann@example.com", password);
    // The wait ends when isLoading() turns true, not when it turns false.
    Settle([] { return DataInterface::instance() && DataInterface::instance()->isLoading(); });
    ASSERT_TRUE(Record()) << "the new player's record did not arrive";
    playerId = *Record()->playerId;
    // Drops the writes made by the sign-up, so a test counts only its own.
    backend->sets.clear();
}

PlayerData SignedInPlayer::Stored() {
    std::shared_ptr<PlayerData> stored = StoredPlayer(playerId);
    EXPECT_TRUE(stored) << "no readable record is stored";
    // After a failure an empty record is returned, so the calling test can go on without a null
    // pointer.
    return stored ? *stored : PlayerData{};
}

}  // namespace TestSupport
