#include "spin/ChargeWatcher.h"

#include "raid/BeAttackFriendWnd.h"
#include "spin/PlayerRecord.h"

void ChargeWatcher::Update() {
    if (!Spin::ReadyGameRoot()) return;
    const auto record = Spin::CurrentRecord();
    if (!record) return;
    if (lastRecordedCharges == -1) lastRecordedCharges = record->charge;
    if (lastRecordedCharges < record->charge && beAttackFriendWnd) beAttackFriendWnd->AttackRandomFriend();
    lastRecordedCharges = record->charge;
}
