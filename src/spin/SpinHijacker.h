#pragma once
// Keeps its node turning: every frame (not scaled by frame time) the node's Euler angles move
// by direction x speed. The first frame notes the starting angles, which ResetSpin restores.
#include "engine/Behaviour.h"
#include "engine/Math.h"

class SpinHijacker : public Engine::Behaviour {
public:
    // Starting angles not noted yet.
    static constexpr Engine::Vec3 NotCaptured{0, -1, 0};

    Engine::Vec3 direction;
    float speed = 0;  // degrees per frame along direction

    // Turning goes on whatever state is; false also puts the node back at its start. A speed
    // of 0 stops it.
    void SetActive(bool state, Engine::Vec3 dir, float velocity);
    void ResetSpin();

protected:
    void Update() override;

private:
    Engine::Vec3 startingRotation = NotCaptured;
};
