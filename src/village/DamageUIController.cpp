/*
 * Keeps the repair marks in step with the cached player record each frame, prices repairs from two
 * scene tables and plays the repair effect. Update gathers the current states and hands them to
 * ShowMarksFor. SetFixing, which GameRoot::AddBuildingLevel calls on an upgrade, only draws and
 * changes no record.
 */
#include "village/DamageUIController.h"

#include "records/Village.h"
#include <string>

#include "cloud/FirebaseController.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "presentation/BuildingFX.h"
#include "village/DamageController.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"

void DamageUIController::Awake() { instance = this; }

void DamageUIController::Update() {
    const GameRoot* root = GameRoot::instance();
    // Until the root is initialized, and while no record is cached, the marks keep their last
    // state.
    if (!root || !root->hasInitialized) return;
    const std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData();
    if (!record) return;
    ShowMarksFor(*record, DamageController::SpinWindowShown(*root), root->IsInFriendMode);
}

void DamageUIController::ShowMarksFor(const PlayerData& record, bool spinWindowShown, bool inFriendMode) {
    for (int32_t i = 0; i < Village::SlotCount; ++i) {
        Engine::Node* mark = GetNode()->Child(i);
        if (!mark) continue;
        // A slot absent from the record reads 0 for both values, so its mark is hidden.
        mark->SetActive(GameRoot::GetBreakenLvlByPos(Village::AreaIndex, i, record) >= 1 &&
                        GameRoot::GetBuildingLvlByPos(Village::AreaIndex, i, record) >= 2 && !spinWindowShown &&
                        !inFriendMode);
    }
}

int32_t DamageUIController::FixPrice(int32_t building, int32_t level) const {
    if (building < 0 || static_cast<size_t>(building) >= startingFixPrices.size()) return -1;
    // Levels start at 1, so level 1 reads factors[0]. With factors {1, 1.5} and a starting price
    // of 25, level 2 gives 37.5, returned as 37.
    if (level < 1 || static_cast<size_t>(level - 1) >= factors.size()) return -1;
    const float price =
        factors[static_cast<size_t>(level - 1)] * static_cast<float>(startingFixPrices[static_cast<size_t>(building)]);
    return static_cast<int32_t>(price);
}

void DamageUIController::SetFixing(int32_t i) {
    Engine::Log& log = GetRuntime().GetLog();
    if (i < 0 || static_cast<size_t>(i) >= fixPositiions.size()) {
        log.Error("DamageUIController: building " + std::to_string(i) +
                  " has no entry in fixPositiions; set one per building in the scene");
        return;
    }
    const Engine::Vec3 p = fixPositiions[static_cast<size_t>(i)];
    GameRoot* root = GameRoot::instance();
    if (!root) return;
    // A missing BuildingFX costs only the burst; the hammer below is still placed.
    if (BuildingFX* fx = root->buildingFX) {
        fx->cor = fx->StartSequence(fx->SpawnBuildingFX(p));
    } else {
        log.Warning("DamageUIController: no BuildingFX on the game root; add one in the scene builder");
    }
    const Engine::Camera* camera = GetRuntime().MainCamera();
    if (!camera) {
        log.Warning("DamageUIController: no main camera; mark the village camera main to place the hammer");
        return;
    }
    // The hammer is drawn on the screen, so the world point is projected through the main camera
    // first.
    if (root->mainCity) root->mainCity->GetHammerEff(camera->WorldToScreenPoint(p));
}
