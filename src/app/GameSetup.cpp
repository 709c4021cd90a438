#include "app/GameSetup.h"

#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "cloud/DevSocialKit.h"
#include "cloud/FirebaseUtils.h"
#include "cloud/GameSettings.h"
#include "cloud/LocalBackend.h"
#include "core/BackendCore.h"
#include "engine/Behaviour.h"
#include "engine/Runtime.h"
#include "framework/FrameworkTemplates.h"
#include "scenes/GameTemplates.h"
#include "scenes/LoadSceneBuilder.h"
#include "scenes/MainCityScene.h"

namespace App {
namespace {

constexpr const char* DatabaseFileName = "backend.sqlite";

// The backend in this process, the development social kit on it, and a second, read-only
// use of the same database for the driver's operator reads.
class LocalSession : public GameSession {
public:
    LocalSession(std::unique_ptr<Cloud::LocalBackend> backend, std::filesystem::path profileFolder)
        : backend(std::move(backend)), profileFolder(std::move(profileFolder)) {}

    ~LocalSession() override {
        // Behaviours that outlive the session must not reach the backend through the bridge.
        FirebaseUtils::ResetForTests();
        kit.reset();
        backend.reset();
    }

    void SetKit(std::unique_ptr<Cloud::DevSocialKit> made) { kit = std::move(made); }
    Cloud::LocalBackend& Backend() { return *backend; }

    std::optional<std::string> ReadDatabase(const std::string& path, std::string& error) override {
        if (profileFolder.empty()) {
            error = "the database is kept in memory; give a profile folder (--profile DIR) to read it";
            return std::nullopt;
        }
        // Whatever the game asked for so far is in the database before it is read.
        backend->WaitForIdle();
        if (!operatorView) {
            Core::CoreOptions options;
            options.databaseFile = (profileFolder / DatabaseFileName).string();
            Core::Result<std::unique_ptr<Core::BackendCore>> opened = Core::BackendCore::Open(std::move(options));
            if (!opened.Ok()) {
                error = "cannot open the local database for reading: " + opened.error;
                return std::nullopt;
            }
            operatorView = std::move(opened.value);
        }
        Core::Result<std::optional<std::string>> read = operatorView->Get(Core::Identity::Admin(), path);
        if (!read.Ok()) {
            error = "cannot read " + path + ": " + read.error;
            return std::nullopt;
        }
        if (!read.value) return "null";
        const nlohmann::ordered_json value = nlohmann::ordered_json::parse(*read.value, nullptr, false);
        if (value.is_discarded()) {
            error = "the value at " + path + " is not valid JSON";
            return std::nullopt;
        }
        return value.dump();
    }

private:
    std::unique_ptr<Cloud::LocalBackend> backend;
    std::unique_ptr<Cloud::DevSocialKit> kit;
    std::filesystem::path profileFolder;
    std::unique_ptr<Core::BackendCore> operatorView;
};

// Headless frames run as fast as the machine allows, far faster than game time says; each
// frame therefore lets the backend finish what it was asked before the game goes on, so that
// "wait 3" in a script means three seconds of play for the requests too (and runs repeat).
class HeadlessBackendPacer : public Engine::Behaviour {
public:
    Cloud::LocalBackend* backend = nullptr;

protected:
    void Update() override {
        if (backend) backend->WaitForIdle();
    }
};

}  // namespace

std::unique_ptr<GameSession> InstallGame(Engine::Runtime& runtime, const GameOptions& options, std::string& error) {
    std::map<std::string, std::string> flags;
    if (options.socialIdentity) flags["socialIdentity"] = *options.socialIdentity;
    const std::filesystem::path settingsFile = options.settings.empty() ? DefaultGameSettingsFile() : options.settings;
    GameSettingsResult loaded = LoadGameSettings(settingsFile, flags);
    if (!loaded.Ok() || !loaded.settings) {
        error = loaded.error.empty() ? "the settings could not be loaded" : loaded.error;
        return nullptr;
    }
    GameSettings settings = std::move(*loaded.settings);
    if (settings.backendAddress != "local") {
        error = "backendAddress \"" + settings.backendAddress +
                "\" is not served by this build; set it to \"local\" (settings.json, MV_BACKEND_ADDRESS)";
        return nullptr;
    }

    Core::Result<std::string> seed = Core::ReadSeedFile(MV_DEFAULT_SEED_FILE);
    if (!seed.Ok()) {
        error = seed.error;
        return nullptr;
    }
    const std::filesystem::path profileFolder = runtime.GetApp().PersistentDataPath();
    Cloud::LocalBackendOptions backendOptions;
    backendOptions.profileFolder = profileFolder;
    backendOptions.seedJson = seed.value;
    backendOptions.houseAccountEmail = settings.houseAccountEmail;
    backendOptions.clock = &runtime.GetClock();
    std::unique_ptr<Cloud::LocalBackend> backend =
        Cloud::LocalBackend::Open(std::move(backendOptions), runtime.Completions(), error);
    if (!backend) {
        error = "cannot open the local backend in " + profileFolder.string() + ": " + error;
        return nullptr;
    }
    auto session = std::make_unique<LocalSession>(std::move(backend), profileFolder);

    Cloud::DevSocialKitOptions kitOptions;
    kitOptions.identity = settings.socialIdentity;
    Cloud::LocalBackend* issuer = &session->Backend();
    kitOptions.issueToken = [issuer](const std::string& provider, const std::string& subject, const std::string& email,
                                     const std::string& name) {
        return issuer->IssueDevelopmentAccessToken(provider, subject, email, name);
    };
    auto kit = std::make_unique<Cloud::DevSocialKit>(std::move(kitOptions), session->Backend(), runtime.Completions(),
                                                     runtime.GetLog());
    FirebaseUtils::Install(session->Backend(), *kit, std::move(settings));
    session->SetKit(std::move(kit));

    if (options.headless) {
        Engine::Node* pacer = runtime.CreateNode("HeadlessBackendPacer");
        pacer->DontDestroyOnLoad();
        pacer->AddComponent<HeadlessBackendPacer>()->backend = &session->Backend();
    }

    Lumenkit::RegisterFrameworkTemplates(runtime);
    Scenes::RegisterGameTemplates(runtime);
    Scenes::RegisterLoadScene(runtime);
    Scenes::RegisterMainCity(runtime);
    return session;
}

}  // namespace App
