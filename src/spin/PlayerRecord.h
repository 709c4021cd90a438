#pragma once
// What the spin subsystem's per-frame watchers read: the game root once it has finished
// setting up, and the signed-in player's cached record at this moment.
#include <memory>

#include "records/Records.h"

class GameRoot;

namespace Spin {

// The game root when it exists and hasInitialized is set; null otherwise.
GameRoot* ReadyGameRoot();
// The signed-in player's record now (the cache may replace it between frames); null when
// none is cached.
std::shared_ptr<PlayerData> CurrentRecord();

}  // namespace Spin
