#pragma once
// Keeps a node of the centre-origin 1080 x 1920 canvas over a world point as the camera
// pans and zooms (the repair marks over their buildings).
#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace Scenes {

class WorldAnchor : public Engine::Behaviour {
public:
    Engine::Vec3 worldPoint;
    Engine::Vec2 screenOffset;

protected:
    void Start() override { Follow(); }
    void Update() override { Follow(); }

private:
    void Follow();
};

}  // namespace Scenes
