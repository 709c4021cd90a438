#pragma once
// A signed-in player with the game root and its windows as the login scene leaves them, and
// the village scene registered; EnterVillage does the login scene's hand-over.
#include <gtest/gtest.h>

#include "engine/Node.h"
#include "engine/Runtime.h"
#include "scenes/GameRootWindows.h"
#include "scenes/MainCityScene.h"
#include "support/CloudFixture.h"
#include "village/GameRoot.h"
#include "village/ResSvc.h"

namespace SceneTesting {

class VillageScene : public TestSupport::SignedInPlayer {
protected:
    GameRoot* root = nullptr;

    void SetUp() override {
        SignedInPlayer::SetUp();
        if (HasFatalFailure()) return;
        runtime.Build([&] {
            Engine::Node* node = runtime.CreateNode("GameRoot");
            node->AddComponent<ResSvc>();
            root = node->AddComponent<GameRoot>();
            Scenes::BuildGameRootWindows(*node, *root);
        });
        Scenes::RegisterMainCity(runtime);
    }

    void EnterVillage() {
        root->hasInitialized = true;
        ASSERT_TRUE(runtime.LoadScene(Scenes::MainCitySceneName));
        Settle();
    }
};

}  // namespace SceneTesting
