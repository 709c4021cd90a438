#pragma once
// Brings the player home redirectionTime seconds after a hit: once its timer has run out
// it ends the raid through the friend city's back operation.
#include "engine/Behaviour.h"
#include "engine/Handles.h"
#include "framework/Timer.h"

class AttackRedirectionWatcher : public Engine::Behaviour {
public:
    // The one created last.
    static inline Engine::ComponentRef<AttackRedirectionWatcher> instance;

    float redirectionTime = 1;
    Timer redirectionTimer{redirectionTime};  // made again from redirectionTime on Awake
    bool isRedirection = false;

    void SetRedirection();
    void Refresh();

protected:
    void Awake() override;
    void Update() override;
};
