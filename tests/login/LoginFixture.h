#pragma once
// The cloud fixture plus what the login tests need: a guest domain in the settings, a
// database "Version" of the test's choosing, a small login scene (controller, device
// preferences, game root, LoadScene) and a stand-in "MainCity" scene to hand over to.
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/FirebaseController.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/CompletionQueue.h"
#include "engine/InputField.h"
#include "framework/RFrameWork.h"
#include "login/LoadScene.h"
#include "login/SessionNotice.h"
#include "support/CloudFixture.h"
#include "village/DevicePrefsController.h"
#include "village/GameRoot.h"
#include "village/ResSvc.h"

namespace LoginTest {

inline constexpr const char* guestDomain = "guests.test";

struct LoginFixture : TestSupport::CloudFixture {
    std::string databaseVersion = Engine::App::BuildVersionText();
    LoadScene* scene = nullptr;
    Engine::Node* tutorial = nullptr;
    Engine::Button* enter = nullptr;

    Cloud::LocalBackendOptions BackendOptions() override {
        Cloud::LocalBackendOptions options = CloudFixture::BackendOptions();
        nlohmann::ordered_json seed = nlohmann::ordered_json::parse(options.seedJson);
        seed["database"]["Version"] = databaseVersion;
        options.seedJson = seed.dump();
        return options;
    }

    void SetUp() override {
        CloudFixture::SetUp();
        settings.guestEmailDomain = guestDomain;
        FirebaseUtils::Install(*backend, *kit, settings);
        runtime.RegisterScene("LoadScene", [this](Engine::Runtime& rt) { BuildLogin(rt); });
        runtime.RegisterScene("MainCity", [](Engine::Runtime& rt) { rt.CreateNode("Village"); });
    }

    // The parts of the login scene the gate works with; the game root once per run.
    void BuildLogin(Engine::Runtime& rt) {
        rt.CreateNode("FirebaseController")->AddComponent<FirebaseController>();
        if (!DevicePrefsController::instance()) {
            Engine::Node* prefsNode = rt.CreateNode("DevicePrefsController");
            prefsNode->AddComponent<DevicePrefsController>();
            prefsNode->AddComponent<SessionNotice>();
            prefsNode->DontDestroyOnLoad();
        }
        if (!GameRoot::instance()) {
            Engine::Node* root = rt.CreateNode("GameRoot");
            root->AddComponent<ResSvc>();
            root->AddComponent<GameRoot>();
        }
        Engine::Node* node = rt.CreateNode("LoadScene");
        tutorial = node->CreateChild("Tutorial");
        tutorial->SetActive(false);
        enter = node->CreateChild("BtnEnter")->AddComponent<Engine::Button>();
        scene = node->AddComponent<LoadScene>();
        scene->TutorialScreen = tutorial;
        scene->enterGameScene = &GameRoot::EnterGameFromLogin;
        scene->btnEnter = enter;
    }

    void LoadLogin() { ASSERT_TRUE(runtime.LoadSceneImmediately("LoadScene")); }

    Engine::Prefs& Prefs() { return runtime.GetPrefs(); }
    std::deque<std::string>& Tips() { return Lumenkit::RFrameWork::Instance()->tipsQueue; }
    int TutorialEvents() const {
        return static_cast<int>(backend->EventsNamed("fb_mobile_tutorial_completion").size());
    }

    // Signs the backend in as the account, as a kept session would on the next launch.
    void BackendSignedInAs(const std::string& email) {
        local->SignIn(email, TestSupport::password, [](const Cloud::AuthResult&) {});
        local->WaitForIdle();
        runtime.Completions().RunPending();
    }
};

}  // namespace LoginTest
