/*
 * Prepares a runtime to play the game: loads the settings, opens a backend, builds the development
 * social kit on it, connects both to FirebaseUtils and the image uploader, and registers the
 * scenes. The setting backendAddress chooses between a backend in this process and one over the
 * network. The returned GameSession owns backend and kit, and destroying it disconnects them, so
 * the caller must keep it for as long as the game runs.
 */
#include "app/GameSetup.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/GameScenes.h"
#include "cloud/DevSocialKit.h"
#include "cloud/FirebaseUtils.h"
#include "cloud/GameSettings.h"
#include "cloud/LocalBackend.h"
#include "cloud/RestBackend.h"
#include "cloud/UploadImage.h"
#include "common/DataFolder.h"
#include "core/BackendCore.h"
#include "engine/App.h"
#include "engine/Runtime.h"
#include "village/GameRoot.h"

namespace App {
namespace {

// The backend in this process and the development social kit on it.
class LocalSession : public GameSession {
public:
    explicit LocalSession(std::unique_ptr<Cloud::LocalBackend> backend) : backend(std::move(backend)) {}

    // The order matters: first the bridge lets go of both objects, then the kit goes, and the
    // backend last, because the kit was built with a reference to it.
    ~LocalSession() override {
        // Behaviours that outlive the session must not reach the backend through the bridge.
        FirebaseUtils::Uninstall();
        kit.reset();
        backend.reset();
    }

    // The kit arrives after construction because building it needs the backend that this session
    // already owns.
    void SetKit(std::unique_ptr<Cloud::DevSocialKit> made) { kit = std::move(made); }
    Cloud::LocalBackend& Backend() { return *backend; }

    std::optional<std::string> ReadDatabase(const std::string& path, std::string& error) override {
        return backend->ReadAsOperator(path, error);
    }

    void Settle() override { backend->WaitForIdle(); }

private:
    std::unique_ptr<Cloud::LocalBackend> backend;
    std::unique_ptr<Cloud::DevSocialKit> kit;
};

// The backend over the network. The development social kit signs tokens with the key the
// server checks them with (MV_SOCIAL_KEY); without it social sign-in is refused there.
class RestSession : public GameSession {
public:
    explicit RestSession(std::unique_ptr<Cloud::RestBackend> backend) : backend(std::move(backend)) {}

    // Takes things down in the same order as LocalSession, for the same reasons.
    ~RestSession() override {
        FirebaseUtils::Uninstall();
        kit.reset();
        backend.reset();
    }

    void SetKit(std::unique_ptr<Cloud::DevSocialKit> made) { kit = std::move(made); }
    Cloud::RestBackend& Backend() { return *backend; }

    std::optional<std::string> ReadDatabase(const std::string& path, std::string& error) override {
        return backend->ReadNow(path, error);
    }

    void Settle() override { backend->WaitForIdle(); }

private:
    std::unique_ptr<Cloud::RestBackend> backend;
    std::unique_ptr<Cloud::DevSocialKit> kit;
};

// "gs://bucket/" → "bucket".
std::string BucketName(const std::string& setting) {
    std::string name = setting;
    if (name.starts_with("gs://")) name = name.substr(5);
    while (name.ends_with('/')) name.pop_back();
    return name;
}

// Returns null with `error` set when the backend cannot be opened. `settings` is taken by value
// because its last use moves it into FirebaseUtils; whatever is needed from it must be read before
// that.
std::unique_ptr<GameSession> InstallRestGame(Engine::Runtime& runtime, GameSettings settings, std::string& error) {
    Cloud::RestBackendOptions backendOptions;
    backendOptions.address = settings.backendAddress;
    backendOptions.profileFolder = runtime.GetApp().PersistentDataPath();
    backendOptions.bucket = BucketName(settings.MyStorageBucket);
    std::unique_ptr<Cloud::RestBackend> backend =
        Cloud::RestBackend::Open(std::move(backendOptions), runtime.Completions(), runtime.GetLog(), error);
    if (!backend) {
        // The right-hand side is built in full before the assignment, so the reason reported by
        // Open is kept at the end of the message.
        error = "cannot use the backend at " + settings.backendAddress + ": " + error;
        return nullptr;
    }
    auto session = std::make_unique<RestSession>(std::move(backend));
    Cloud::DevSocialKitOptions kitOptions;
    kitOptions.identity = settings.socialIdentity;
    const char* key = std::getenv("MV_SOCIAL_KEY");
    // Shared ownership keeps the verifier alive inside the callback after this function returns,
    // and lets copies of the callback use the same one. getenv gives null for an unset variable,
    // and the conditional keeps that null from the constructor.
    auto verifier = std::make_shared<Core::DevSocialVerifier>(key ? key : "");
    kitOptions.issueToken = [verifier](const std::string& provider, const std::string& subject, const std::string& email,
                                       const std::string& name) {
        return verifier->Issue(provider, Core::SocialProfile{subject, email, name, ""});
    };
    auto kit = std::make_unique<Cloud::DevSocialKit>(std::move(kitOptions), session->Backend(), runtime.Completions(),
                                                     runtime.GetLog());
    // The references handed out here stay valid after the function ends: the session owns the
    // backend, and moving the kit's unique_ptr into it below does not move the kit itself.
    FirebaseUtils::Install(session->Backend(), *kit, std::move(settings));
    Cloud::InstallImageUploader(session->Backend(), GameRoot::ReceiveUploadImageURL);
    session->SetKit(std::move(kit));
    return session;
}

}  // namespace

// Returns null with the reason in `error` when a step fails. Scenes are registered only once a
// session exists, so a failed setup leaves none behind on the runtime.
std::unique_ptr<GameSession> InstallGame(Engine::Runtime& runtime, const GameOptions& options, std::string& error) {
    // Holds just the options that were given, so LoadGameSettings can tell an override from an
    // option left out.
    std::map<std::string, std::string> flags;
    if (options.socialIdentity) flags["socialIdentity"] = *options.socialIdentity;
    if (options.backend) flags["backendAddress"] = *options.backend;
    // Looked up before the backend is chosen, so a missing config folder ends the setup for a
    // network backend too.
    const Common::DataFolderLookup config = Common::FindDataFolder("config");
    if (!config.Found()) {
        error = config.error;
        return nullptr;
    }
    const std::filesystem::path settingsFile = options.settings.empty() ? DefaultGameSettingsFile() : options.settings;
    GameSettingsResult loaded = LoadGameSettings(settingsFile, flags);
    // Checks the optional as well as Ok(), since it is dereferenced below, and supplies a message
    // in case the loader left none.
    if (!loaded.Ok() || !loaded.settings) {
        error = loaded.error.empty() ? "the settings could not be loaded" : loaded.error;
        return nullptr;
    }
    GameSettings settings = std::move(*loaded.settings);
    // Only the exact word "local" selects the backend in this process; any other value is taken as
    // a server address.
    if (settings.backendAddress != "local") {
        std::unique_ptr<GameSession> session = InstallRestGame(runtime, std::move(settings), error);
        if (session) RegisterGameScenes(runtime);
        return session;
    }

    Core::Result<std::string> seed = Core::ReadSeedFile(config.folder / "seed.json");
    if (!seed.Ok()) {
        error = seed.error;
        return nullptr;
    }
    const std::filesystem::path profileFolder = runtime.GetApp().PersistentDataPath();
    Cloud::LocalBackendOptions backendOptions;
    backendOptions.profileFolder = profileFolder;
    backendOptions.seedJson = seed.value;
    backendOptions.houseAccountEmail = settings.houseAccountEmail;
    // The backend gets the address of the runtime's own clock, not a copy, so the runtime has to
    // outlive the session.
    backendOptions.clock = &runtime.GetClock();
    std::unique_ptr<Cloud::LocalBackend> backend =
        Cloud::LocalBackend::Open(std::move(backendOptions), runtime.Completions(), runtime.GetLog(), error);
    if (!backend) {
        error = "cannot open the local backend in " + profileFolder.string() + ": " + error;
        return nullptr;
    }
    auto session = std::make_unique<LocalSession>(std::move(backend));

    Cloud::DevSocialKitOptions kitOptions;
    kitOptions.identity = settings.socialIdentity;
    // A plain pointer is enough for the callback: the session owns the backend and destroys the
    // kit, which holds the callback, before it.
    Cloud::LocalBackend* issuer = &session->Backend();
    kitOptions.issueToken = [issuer](const std::string& provider, const std::string& subject, const std::string& email,
                                     const std::string& name) {
        return issuer->IssueDevelopmentAccessToken(provider, subject, email, name);
    };
    auto kit = std::make_unique<Cloud::DevSocialKit>(std::move(kitOptions), session->Backend(), runtime.Completions(),
                                                     runtime.GetLog());
    // `settings` is moved away here, so the account e-mail and the identity had to be copied out
    // earlier.
    FirebaseUtils::Install(session->Backend(), *kit, std::move(settings));
    Cloud::InstallImageUploader(session->Backend(), GameRoot::ReceiveUploadImageURL);
    session->SetKit(std::move(kit));
    RegisterGameScenes(runtime);
    return session;
}

}  // namespace App
