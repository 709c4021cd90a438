#pragma once
// An attack target over one building of the visited village. Its button spends a charge
// on that building and starts the return home; without a charge the press does nothing.
// It stays over its model as the camera pans.
#include <cstdint>

#include "engine/Handles.h"
#include "framework/StageActorSimplify.h"

class FriendCity;

class AttackTarPfb : public Lumenkit::StageActorSimplify {
public:
    int32_t id = 0;  // the slot
    FriendCity* friendCity = nullptr;
    // The model the target stands over; none: it stays where it was placed.
    Engine::NodeRef anchor;

    void InitPfb(int32_t slot, FriendCity* city);
    void BtnAttack();

protected:
    void Update() override;
    void OnBeforeDestroy() override {}
};
