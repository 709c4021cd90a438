/*
 * Compares the signed-in player's charge count with the last reading every frame and starts a raid
 * on a rise.
 */
#include "spin/ChargeWatcher.h"

#include "spin/PlayerRecord.h"
#include "village/RaidScreens.h"

void ChargeWatcher::Update() {
    if (!Spin::ReadyGameRoot()) return;
    const auto record = Spin::CurrentRecord();
    if (!record) return;
    // Another player's count is no rise of this one's.
    const std::string player = record->playerId.value_or("");
    if (player != readingOf) {
        readingOf = player;
        lastRecordedCharges = -1;
    }
    // Makes the first reading equal to the count, so the test below sees no rise.
    if (lastRecordedCharges == -1) lastRecordedCharges = record->charge;
    // One raid per rise, whatever its size: 2 to 5 starts one.
    if (lastRecordedCharges < record->charge && beAttackFriendWnd) beAttackFriendWnd->AttackRandomFriend();
    lastRecordedCharges = record->charge;
}
