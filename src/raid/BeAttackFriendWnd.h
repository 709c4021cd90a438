#pragma once
// The attacker and random-raid window. For now only the entry point the charge watcher
// calls exists: raids arrive with their own subsystem.
#include "framework/StageActorSimplify.h"

class BeAttackFriendWnd : public Lumenkit::StageActorSimplify {
public:
    // Starts a raid on a random friend; for now it only says that raids are not built yet.
    void AttackRandomFriend();

protected:
    void OnBeforeDestroy() override {}
};
