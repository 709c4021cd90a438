#pragma once
// The game scene's starter: on its first frame it hands the fresh "MainCity" to the game root.
#include "engine/Behaviour.h"

class CallGameRoot : public Engine::Behaviour {
protected:
    void Start() override;
};
