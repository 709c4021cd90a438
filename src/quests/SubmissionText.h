#pragma once
// A label that shows, every frame, how many submissions of one meal wait for review.
#include <cstdint>

#include "engine/Behaviour.h"

class GameRoot;

class SubmissionText : public Engine::Behaviour {
public:
    GameRoot* gameRoot = nullptr;  // none: the game root alive now
    int32_t SubmissionID = 1;      // quest number 1..3

protected:
    void Update() override;
};
