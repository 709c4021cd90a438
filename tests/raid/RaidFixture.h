#pragma once
// A signed-in player ("ann") in the village the game builds, with friends made on the
// backend as needed; frames are stepped with the backend answering between them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/Button.h"
#include "engine/CompletionQueue.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "framework/FrameworkTemplates.h"
#include "raid/BeAttackFriendWnd.h"
#include "raid/FriendCity.h"
#include "records/NewPlayerRecords.h"
#include "records/RecordJson.h"
#include "scenes/VillageSceneFixture.h"
#include "spin/ChargeWatcher.h"
#include "support/TestBuildingConfig.h"
#include "village/BuildingConfigReader.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"
#include "village/ResSvc.h"

namespace RaidTests {

inline constexpr const char* annEmail = "ann@example.com";

struct RaidScene : SceneTesting::VillageScene {
    // The game and its backend price hits from one small configuration (TestBuildingConfig.h).
    Cloud::LocalBackendOptions BackendOptions() override {
        Cloud::LocalBackendOptions options = VillageScene::BackendOptions();
        options.buildingConfigFile = TestSupport::TestBuildingConfigFile();
        return options;
    }

    void SetUp() override {
        VillageScene::SetUp();
        if (HasFatalFailure()) return;
        ResSvc* svc = ResSvc::Instance();
        ASSERT_NE(svc, nullptr);
        svc->buildingCfgLst = ReadBuildingConfig(TestSupport::TestBuildingConfigXml(), "test").rows;
        Lumenkit::RegisterFrameworkTemplates(runtime);
        EnterVillage();
    }

    // A charge for the next raid, saved; not one won on the wheel, which would start a raid.
    void GiveCharge() {
        Record()->charge += 1;
        for (ChargeWatcher* watcher : runtime.FindObjectsOfType<ChargeWatcher>(true))
            watcher->lastRecordedCharges = Record()->charge;
        FirebaseController::instance().UpdateFirebaseData();
    }

    FriendCity& City() { return dynamic_cast<FriendCity&>(*root->friendCity); }

    // A friend's account whose record `change` shapes, on ann's friends list and cached.
    std::string MakeFriend(const std::string& email, const std::function<void(PlayerData&)>& change = {}) {
        const std::string id = MakeAccount(email);
        EXPECT_FALSE(id.empty());
        PlayerData record = GetInitializedPlayerData(id, email);
        if (change) change(record);
        SignInOnBackend(email);
        local->Set("PlayerData/" + id, ToJson(record));
        SignInOnBackend(annEmail);
        if (!Record()->friends) Record()->friends.emplace();
        Record()->friends->push_back(Friend{email, id, std::nullopt});
        FirebaseController::instance().UpdateFirebaseData();
        Settle([&] { return Data().GetPlayerData(id) != nullptr; });
        return id;
    }

    void SignInOnBackend(const std::string& email) {
        local->SignIn(email, TestSupport::password, [](const Cloud::AuthResult&) {});
        local->WaitForIdle();
        runtime.Completions().RunPending();
    }

    // Whole frames of 0.05 s until `seconds` have passed, the backend answering in between.
    void Run(float seconds) {
        for (float passed = 0; passed < seconds - 1e-4f; passed += 0.05f) {
            local->WaitForIdle();
            runtime.Step(0.05f);
        }
        local->WaitForIdle();
        runtime.Step(0.05f);
    }

    // The change-over runs and the friend's village is built.
    void Visit(const std::string& friendId) {
        root->LoadFriendScene(friendId);
        Run(3);
        ASSERT_TRUE(root->IsInFriendMode);
        ASSERT_TRUE(City().GetNode()->ActiveInHierarchy());
    }

    // The K-th active, interactable button bound to the operation, as the driver finds it.
    Engine::Button* Button(const std::string& operation, size_t k = 0) {
        size_t seen = 0;
        for (Engine::Button* b : runtime.FindObjectsOfType<Engine::Button>())
            if (b->onClick.IsBoundTo(operation) && b->CanClick() && seen++ == k) return b;
        return nullptr;
    }
    bool Press(const std::string& operation, size_t k = 0) {
        Engine::Button* b = Button(operation, k);
        return b && b->Click();
    }
    size_t Buttons(const std::string& operation) {
        size_t count = 0;
        while (Button(operation, count)) ++count;
        return count;
    }

    // The texts of the tips on screen, oldest first.
    std::vector<std::string> ShownTips() {
        std::vector<std::string> texts;
        Engine::Node* tips = runtime.FindByPath("GameRoot/Canvas/TipsCtt");
        for (int i = 0; tips && i < tips->ChildCount(); ++i)
            if (auto* text = tips->Child(i)->GetComponent<Engine::Text>()) texts.push_back(text->text);
        return texts;
    }
};

}  // namespace RaidTests
