/*
 * Leaves the image unchanged until the game root is set up and a record is cached, then sets its
 * fill: 15 of 50 gives 0.3.
 */
#include "spin/EnergyBarFill.h"

#include "engine/Image.h"
#include "engine/Node.h"
#include "spin/PlayerRecord.h"
#include "village/GameRoot.h"

void EnergyBarFill::Update() {
    GameRoot* root = gameRoot ? gameRoot : GameRoot::instance();
    if (!root || !root->hasInitialized) return;
    const auto record = Spin::CurrentRecord();
    if (!record) return;
    if (record->energy > root->energyCap) root->SetEnergyCap();
    if (auto* image = GetComponent<Engine::Image>())
        image->SetFillAmount(static_cast<float>(record->energy) / static_cast<float>(root->energyCap));
}
