/*
 * Builds the page's game in dependency order: settings, backend, social kit, then the global
 * bridge and the scenes. The returned object owns the backend and the kit, which the bridge is
 * given by reference, so it has to live as long as the game runs.
 */
#include "app/web/WebGame.h"

#include "app/GameScenes.h"
#include "app/web/PageBackend.h"
#include "cloud/DevSocialKit.h"
#include "cloud/FirebaseUtils.h"
#include "cloud/GameSettings.h"
#include "cloud/UploadImage.h"
#include "engine/App.h"
#include "engine/Runtime.h"
#include "village/GameRoot.h"

namespace Web {
namespace {

class PageGame : public WebGame {
public:
    explicit PageGame(std::unique_ptr<Cloud::Backend> backend) : backend(std::move(backend)) {}

    ~PageGame() override {
        // Behaviours that outlive the game must not reach the backend through the bridge.
        FirebaseUtils::Uninstall();
        // The kit was built on a reference to the backend, so it goes first.
        kit.reset();
        backend.reset();
    }

    // Refuses every path, so the driver gets a reason instead of data.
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
        // The loader's own message wins; the general one covers a result that has neither settings
        // nor a reason.
        error = loaded.error.empty() ? "the settings could not be loaded" : loaded.error;
        return nullptr;
    }
    GameSettings settings = std::move(*loaded.settings);
    std::unique_ptr<Cloud::Backend> backend = OpenPageBackend(settings, runtime.GetApp().PersistentDataPath(),
                                                              runtime.Completions(), runtime.GetLog(), error);
    // `error` was already filled by OpenPageBackend, and nothing has been installed yet that would
    // need undoing.
    if (!backend) return nullptr;
    auto game = std::make_unique<PageGame>(std::move(backend));

    Cloud::DevSocialKitOptions kitOptions;
    // Copied here because the settings are moved away by the Install call below.
    kitOptions.identity = settings.socialIdentity;
    // No token: the backend accepts none (its server signs social sign-ins itself).
    kitOptions.issueToken = [](const std::string&, const std::string&, const std::string&, const std::string&) {
        return std::string();
    };
    auto kit = std::make_unique<Cloud::DevSocialKit>(std::move(kitOptions), game->Backend(), runtime.Completions(),
                                                     runtime.GetLog());
    FirebaseUtils::Install(game->Backend(), *kit, std::move(settings));
    Cloud::InstallImageUploader(game->Backend(), GameRoot::ReceiveUploadImageURL);
    // Handing over the pointer does not move the kit itself, so the reference given to Install
    // stays valid.
    game->SetKit(std::move(kit));
    App::RegisterGameScenes(runtime);
    return game;
}

}  // namespace Web
