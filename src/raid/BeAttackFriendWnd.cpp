#include "raid/BeAttackFriendWnd.h"

#include "engine/Runtime.h"
#include "engine/Log.h"

void BeAttackFriendWnd::AttackRandomFriend() {
    GetRuntime().GetLog().Info("BeAttackFriendWnd.AttackRandomFriend: raids are not part of this build yet");
}
