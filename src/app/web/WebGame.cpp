#include "app/web/WebGame.h"

#include "app/GameScenes.h"
#include "cloud/BrowserBackend.h"
#include "cloud/DevSocialKit.h"
#include "cloud/FirebaseUtils.h"
#include "cloud/GameSettings.h"
#include "cloud/UploadImage.h"
#include "engine/App.h"
#include "engine/Runtime.h"
#include "village/GameRoot.h"

namespace Web {
namespace {

// The page's way to its backend: the server that served the page, through the browser.
std::unique_ptr<Cloud::Backend> OpenPageBackend(const GameSettings& settings, const std::filesystem::path& profile,
                                                Engine::CompletionQueue& queue, Engine::Log& log, std::string& error) {
    Cloud::BrowserBackendOptions options;
    options.profileFolder = profile;
    options.bucket = settings.MyStorageBucket.starts_with("gs://") ? settings.MyStorageBucket.substr(5)
                                                                    : settings.MyStorageBucket;
    while (options.bucket.ends_with('/')) options.bucket.pop_back();
    std::unique_ptr<Cloud::Backend> backend = Cloud::BrowserBackend::Open(std::move(options), queue, log, error);
    if (!backend) error = "cannot reach the game's server: " + error;
    return backend;
}

class PageGame : public WebGame {
public:
    PageGame(std::unique_ptr<Cloud::Backend> backend) : backend(std::move(backend)) {}

    ~PageGame() override {
        // Behaviours that outlive the game must not reach the backend through the bridge.
        FirebaseUtils::Uninstall();
        kit.reset();
        backend.reset();
    }

    std::optional<std::string> ReadDatabase(const std::string&, std::string& error) override {
        error = "the page's backend cannot be read from here";
        return std::nullopt;
    }

    Cloud::Backend& Backend() { return *backend; }
    void SetKit(std::unique_ptr<Cloud::DevSocialKit> made) { kit = std::move(made); }

private:
    std::unique_ptr<Cloud::Backend> backend;
    std::unique_ptr<Cloud::DevSocialKit> kit;
};

}  // namespace

std::unique_ptr<WebGame> InstallWebGame(Engine::Runtime& runtime, const std::filesystem::path& settingsFile,
                                        std::string& error) {
    GameSettingsResult loaded = LoadGameSettings(settingsFile);
    if (!loaded.Ok() || !loaded.settings) {
        error = loaded.error.empty() ? "the settings could not be loaded" : loaded.error;
        return nullptr;
    }
    GameSettings settings = std::move(*loaded.settings);
    std::unique_ptr<Cloud::Backend> backend = OpenPageBackend(settings, runtime.GetApp().PersistentDataPath(), runtime.Completions(),
                                                                   runtime.GetLog(), error);
    if (!backend) return nullptr;
    auto game = std::make_unique<PageGame>(std::move(backend));

    Cloud::DevSocialKitOptions kitOptions;
    kitOptions.identity = settings.socialIdentity;
    // No token: the backend accepts none (its server signs social sign-ins itself).
    kitOptions.issueToken = [](const std::string&, const std::string&, const std::string&, const std::string&) {
        return std::string();
    };
    auto kit = std::make_unique<Cloud::DevSocialKit>(std::move(kitOptions), game->Backend(), runtime.Completions(),
                                                     runtime.GetLog());
    FirebaseUtils::Install(game->Backend(), *kit, std::move(settings));
    Cloud::InstallImageUploader(game->Backend(), GameRoot::ReceiveUploadImageURL);
    game->SetKit(std::move(kit));
    App::RegisterGameScenes(runtime);
    return game;
}

}  // namespace Web
