#pragma once
// The visit transition: the sword grows, a magic particle lights up, the callback runs once
// when the sword is nearly full size, then the flare swells and the transition switches
// itself off.
#include <functional>

#include "engine/Behaviour.h"
#include "engine/Handles.h"
#include "engine/Math.h"

namespace Engine {
class Node;
struct Template;
}  // namespace Engine

class swordShineFX : public Engine::Behaviour {
public:
    static constexpr const char* ParticleParentName = "Empty";
    static constexpr Engine::Vec3 ParticlePosition{51.83f, 13.3f, 29};

    Engine::Node* swordBKG = nullptr;
    // Made by InitFX under "Empty"; goes with the scene.
    Engine::NodeRef MagicParticle;
    const Engine::Template* MagicParticleTemplate = nullptr;
    Engine::Vec3 newSwordScale{1, 1, 1};
    float speed = 1.5f;
    Engine::Vec3 newBKGScale{600, 600, 1};
    float BKGspeed = 1.5f;
    std::function<void()> callBack;

    void InitFX(std::function<void()> callback);

protected:
    void Update() override;
};
