#pragma once
// The village's fixture on the shared cloud fixture (tests/support): the engine's clock is
// fixed and its randomness seeded; frames are stepped explicitly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "presentation/BuildingFX.h"
#include "records/RecordJson.h"
#include "support/CloudFixture.h"
#include "village/BuildingMgr.h"
#include "village/BulidingPfb.h"
#include "village/DamageUIController.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"
#include "village/ResSvc.h"
#include "village/ShopWnd.h"

namespace VillageTesting {

// A signed-in player, a game root (with its configuration service and building effect) and
// a village window whose counters are text nodes.
struct GameRootScene : TestSupport::SignedInPlayer {
    GameRoot* root = nullptr;
    MainCity* city = nullptr;
    Engine::Node* txtCoin = nullptr;
    Engine::Node* txtCharge = nullptr;
    Engine::Node* txtShield = nullptr;
    Engine::Node* txtEnergy = nullptr;

    void SetUp() override {
        SignedInPlayer::SetUp();
        if (HasFatalFailure()) return;
        runtime.Build([&] {
            Engine::Node* rootNode = runtime.CreateNode("GameRoot");
            rootNode->AddComponent<ResSvc>();
            rootNode->AddComponent<BuildingFX>();
            root = rootNode->AddComponent<GameRoot>();
            Engine::Node* cityNode = rootNode->CreateChild("MainCity");
            city = cityNode->AddComponent<MainCity>();
            txtCoin = Counter(cityNode, "txtCoinNum");
            txtCharge = Counter(cityNode, "txtChargeNum");
            txtShield = Counter(cityNode, "txtShieldNum");
            txtEnergy = Counter(cityNode, "txtEnergyNum");
            city->txtCoinNum = txtCoin;
            city->txtChargeNum = txtCharge;
            city->txtShieldNum = txtShield;
            city->txtEnergyNum = txtEnergy;
            root->mainCity = city;
        });
    }

    // Six building slots of three looks each, the shop window (shown) and the damage panel
    // with its price tables: building 2 costs 150 at factor 1, and level L has factor
    // 1, 1.5, 2 for L = 1, 2, 3.
    BuildingMgr* mgr = nullptr;
    Engine::Node* slots = nullptr;
    ShopWnd* shop = nullptr;
    DamageUIController* damage = nullptr;

    void BuildVillage() {
        runtime.Build([&] {
            // The manager's node comes first: both are named "BuildingRoot", and the
            // village window takes the first one found.
            mgr = runtime.CreateNode("BuildingRoot")->AddComponent<BuildingMgr>();
            slots = runtime.CreateNode("Empty")->CreateChild("BuildingRoot");
            for (int p = 0; p < 6; ++p) {
                Engine::Node* slot = slots->CreateChild("slot" + std::to_string(p));
                auto* pfb = slot->AddComponent<BulidingPfb>();
                for (int look = 0; look < 3; ++look)
                    pfb->pfbArr.push_back(slot->CreateChild("look" + std::to_string(look + 1)));
            }
            mgr->areaCtt = {slots};
            city->buildingMgr = mgr;
            Engine::Node* shopNode = runtime.CreateNode("ShopWnd");
            shop = shopNode->AddComponent<ShopWnd>();
            root->shopWnd = shop;
            damage = runtime.CreateNode("DamageUI")->AddComponent<DamageUIController>();
            damage->startingFixPrices = {100, 120, 150, 80, 90, 60};
            damage->factors = {1.0f, 1.5f, 2.0f};
            damage->fixPositiions = std::vector<Engine::Vec3>(6, Engine::Vec3{1, 0, 2});
        });
    }

    // The look shown by slot p: 1-based, 0 for none.
    int LookShown(int p) const {
        int shown = 0;
        for (int look = 0; look < 3; ++look)
            if (slots->Child(p)->Child(look)->ActiveSelf()) shown = shown ? -1 : look + 1;
        return shown;
    }

    static Engine::Node* Counter(Engine::Node* parent, const std::string& name) {
        Engine::Node* node = parent->CreateChild(name);
        node->AddRect();
        node->AddComponent<Engine::Text>()->text = "-";
        return node;
    }

    static std::string TextOf(Engine::Node* node) { return node->GetComponent<Engine::Text>()->text; }
};

}  // namespace VillageTesting
