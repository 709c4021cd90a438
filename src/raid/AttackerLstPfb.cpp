/*
 * Keeps its own copy of the friend, so a later press does not depend on the list the row was
 * filled from.
 */
#include "raid/AttackerLstPfb.h"

#include "engine/GameLog.h"
#include "raid/BeAttackFriendWnd.h"
#include "raid/FriendPicture.h"
#include "raid/ProfilePicture.h"
#include "village/GameRoot.h"

void AttackerLstPfb::InitPfb(const Friend& friendEntry, BeAttackFriendWnd* window) {
    atd = friendEntry;
    beAttackFriendWnd = window;
    SetString(txtName, friendEntry.playerName.value_or(""));
    if (picture) picture->SetImage(FriendPictureAddress(friendEntry));
}

void AttackerLstPfb::BtnAttack() {
    GameRoot* root = GameRoot::instance();
    // A friend without a player id still fills the row but cannot be visited.
    if (!atd || !atd->playerId) {
        Engine::GameLog().Warning("AttackerLstPfb.BtnAttack: the row holds no friend; nothing to visit");
        return;
    }
    if (!root) return;
    // The windows are dealt with before the friend scene is asked for.
    root->HideDrowWndAttack();
    if (beAttackFriendWnd) beAttackFriendWnd->Hide();
    root->LoadFriendScene(*atd->playerId);
}
