#pragma once
// A car of the street traffic: drives at a constant velocity and removes itself once it has
// had LifeSeconds of active frames. Attached by its spawner, never authored on a template.
#include "engine/Behaviour.h"
#include "engine/Math.h"

class Car : public Engine::Behaviour {
public:
    static constexpr float LifeSeconds = 300;

    // World units per second.
    Engine::Vec3 direction;

    float TimeLeft() const { return time; }

protected:
    void Update() override;

private:
    float time = LifeSeconds;
};
