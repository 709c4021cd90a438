/*
 * Splits a spin's cost into a check that changes nothing (GetEnergyCount) and a payment through
 * the game root (UseEnergy).
 */
#include "spin/EnergyWatcher.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "spin/LowEnergyWatcher.h"
#include "spin/PlayerRecord.h"
#include "village/GameRoot.h"

GameRoot* EnergyWatcher::Root() const { return gameRoot ? gameRoot : GameRoot::instance(); }

bool EnergyWatcher::GetEnergyCount() {
    const auto record = Spin::CurrentRecord();
    // Unknown energy is only logged; the panel is kept for a player known to have none.
    if (!record) {
        GetRuntime().GetLog().Warning("EnergyWatcher: no record of a signed-in player is cached; no spin");
        return false;
    }
    if (record->energy > 0) return true;
    if (LowEnergyWatcher* panel = LowEnergyWatcher::instance()) {
        panel->ActivatePanel();
    } else {
        GetRuntime().GetLog().Error("EnergyWatcher: no LowEnergyWatcher in the scene to tell the player");
    }
    return false;
}

bool EnergyWatcher::UseEnergy() {
    const auto record = Spin::CurrentRecord();
    GameRoot* root = Root();
    // Checked anew, since energy may have changed after GetEnergyCount passed; a missing record or
    // game root also ends in the prompt.
    if (!record || !root || record->energy <= 0) {
        if (NoEnergyPrompt) NoEnergyPrompt->SetActive(true);
        return false;
    }
    root->AddEnergy(-1);
    return true;
}
