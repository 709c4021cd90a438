/*
 * Decides every frame which damaged looks are visible. Update waits for an initialised game root
 * and a cached record, then ShowFor works out one flag per building and SetDamage applies it to
 * that building's group. The flag comes from the record passed in, whereas SetDamage asks the game
 * root for the level that picks the look.
 */
#include "village/DamageController.h"

#include "cloud/FirebaseController.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "records/Village.h"
#include "village/GameRoot.h"

bool DamageController::SpinWindowShown(const GameRoot& root) {
    const Engine::Node* node = root.drawWnd ? root.drawWnd->GetNode() : nullptr;
    return node && node->ActiveSelf();
}

void DamageController::Update() {
    const GameRoot* root = GameRoot::instance();
    if (!root || !root->hasInitialized) return;
    const std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData();
    if (!record) return;
    ShowFor(*record, SpinWindowShown(*root));
}

void DamageController::ShowFor(const PlayerData& record, bool spinWindowShown) {
    for (int32_t i = 0; i < Village::SlotCount; ++i) {
        const int32_t b = GameRoot::GetBreakenLvlByPos(Village::AreaIndex, i, record);
        const int32_t level = GameRoot::GetBuildingLvlByPos(Village::AreaIndex, i, record);
        SetDamage(i, b >= 1 && !spinWindowShown && level > 1);
    }
}

void DamageController::SetDamage(int32_t x, bool state) {
    const GameRoot* root = GameRoot::instance();
    Engine::Node* group = GetNode()->Child(x);
    if (!root || !group) return;
    const int32_t level = root->GetBuildingLvlByPos(Village::AreaIndex, x);
    auto hideAll = [group] {
        for (int k = 0; k < group->ChildCount(); ++k) group->Child(k)->SetActive(false);
    };
    if (level < 2) {
        hideAll();
        return;
    }
    Engine::Node* look = group->Child(level - 2);
    // As this runs every frame, a look already in the wanted state ends the work here.
    if (look && look->ActiveSelf() == state) return;
    hideAll();
    if (look && state) look->SetActive(true);
}
