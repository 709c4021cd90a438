#pragma once
// Drops a copy of one of its particle templates at a point; the copy is not removed here.
#include <cstdint>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace Engine {
class Node;
struct Template;
}  // namespace Engine

class ParticleSummoner : public Engine::Behaviour {
public:
    std::vector<const Engine::Template*> Particles;

    // Returns the copy, or none when entry i does not exist.
    Engine::Node* SummonParticles(int32_t i, Engine::Vec3 pos);
};
