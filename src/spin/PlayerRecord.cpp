/*
 * Gives callers null in place of a game root still being set up, and passes on the controller's
 * cached player record.
 */
#include "spin/PlayerRecord.h"

#include "cloud/FirebaseController.h"
#include "village/GameRoot.h"

namespace Spin {

GameRoot* ReadyGameRoot() {
    GameRoot* root = GameRoot::instance();
    return root && root->hasInitialized ? root : nullptr;
}

std::shared_ptr<PlayerData> CurrentRecord() { return FirebaseController::instance().playerData(); }

}  // namespace Spin
