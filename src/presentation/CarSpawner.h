#pragma once
// Sends a car down a street now and then: every delay drawn from delayRange (seconds), one
// copy of a car template picked at random, placed at the spawner with the orientation
// startAddRrotation, given a Car with velocity `speed` and parented to the spawner (so the
// cars go with it). At most one car a frame; the overshoot of a delay is dropped.
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace Engine {
struct Template;
}

class CarSpawner : public Engine::Behaviour {
public:
    // Must not be empty.
    std::vector<const Engine::Template*> Cars;
    // Shortest (x) and longest (y) delay.
    Engine::Vec2 delayRange;
    // World units per second.
    Engine::Vec3 speed;
    // Euler angles, degrees.
    Engine::Vec3 startAddRrotation;

    float TimeLeft() const { return timeLeft; }

protected:
    void Awake() override;
    void Update() override;

private:
    void SendCar();
    void ReportOnce(const std::string& what);

    float timeLeft = 0;
    bool reported = false;
};
