#pragma once
// The raid's windows as the village drives them. The windows themselves (raid/FriendCity,
// raid/BeAttackFriendWnd, raid/FriendListWnd) stand above the village; the scene builders
// hand them to the game root and the village window through these, so the village neither
// includes nor links the raid subsystem.
#include <cstdint>
#include <functional>

#include "framework/StageActorSimplify.h"
#include "records/Records.h"

// The visited friend's village.
class FriendCityScreen : public Lumenkit::StageActorSimplify {
public:
    virtual void InitFriendCity(int32_t areaId, const PlayerData& pd) = 0;
    virtual void RefreshUI() = 0;
    // Spends a charge on a hit and adds its coins to the purse; the returned call settles both
    // once the backend has answered the write that holds the hit.
    virtual std::function<void(bool stored)> HoldHit(int32_t coins) = 0;
    virtual void RefreshBreak(int32_t pos) = 0;
    // Every slot and marker redrawn from the friend's record (after a refused hit).
    virtual void RefreshAllBreaks() = 0;
    // The end of a raid: the purse is paid, friend mode ends.
    virtual void BtnBackFun() = 0;
};

// The attack window and its raid on a random friend.
class AttackFriendScreen : public Lumenkit::StageActorSimplify {
public:
    virtual void OpenWnd() = 0;
    // With no friend, a tip and nothing spent; ignored while a visit is under way.
    virtual void AttackRandomFriend() = 0;
};

// The friend list window.
class FriendListScreen : public Lumenkit::StageActorSimplify {
public:
    virtual void OpenWnd() = 0;
};
