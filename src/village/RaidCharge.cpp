/*
 * Answers from the cached record; without one, the player has no charge.
 */
#include "village/RaidCharge.h"

#include "cloud/FirebaseController.h"

namespace RaidCharge {

bool PlayerHasCharge() {
    const auto record = FirebaseController::instance().playerData();
    return record && record->charge > 0;
}

}  // namespace RaidCharge
