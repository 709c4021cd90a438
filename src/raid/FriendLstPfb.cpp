/*
 * Holds its own copy of the friend's record, so the button still works after the window has
 * cleared and refilled its list.
 */
#include "raid/FriendLstPfb.h"

#include "engine/GameLog.h"
#include "raid/FriendListWnd.h"
#include "raid/FriendPicture.h"
#include "raid/ProfilePicture.h"
#include "village/GameRoot.h"

void FriendLstPfb::InitPfb(const PlayerData& friendRecord, FriendListWnd* window) {
    pd = friendRecord;
    SetString(txtName, friendRecord.playerName.value_or(""));
    SetString(txtId, friendRecord.playerId.value_or(""));
    friendListWnd = window;
    if (picture) picture->SetImage(FriendPictureAddress(friendRecord));
}

void FriendLstPfb::BtnAttack() {
    GameRoot* root = GameRoot::instance();
    if (!pd || !pd->playerId) {
        Engine::GameLog().Warning("FriendLstPfb.BtnAttack: the row holds no friend; nothing to visit");
        return;
    }
    if (!root) return;
    // The visit is asked for before the window is hidden; with no game root the window stays open.
    root->LoadFriendScene(*pd->playerId);
    if (friendListWnd) friendListWnd->Hide();
}
