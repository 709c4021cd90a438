#pragma once
// Removes its node once `time` seconds of frame time (active frames only) have passed.
#include "engine/Behaviour.h"

class DestroyAfter : public Engine::Behaviour {
public:
    float time = 5;

protected:
    void Update() override;
};
