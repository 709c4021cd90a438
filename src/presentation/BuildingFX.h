#pragma once
// The building effect: six particle bursts scattered around a point, 0.5 s apart, each copy
// living 2 s. Sits on the game root's object, so a scene load does not cut a sequence short.
#include <cstdint>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/Sequence.h"

namespace Engine {
class Node;
struct Template;
}  // namespace Engine

// Kept for the scene; no operation reads it.
struct RayHit {
    Engine::Vec3 point;
    Engine::Node* node = nullptr;
};

class BuildingFX : public Engine::Behaviour {
public:
    static constexpr const char* CopyPrefix = "PE_";
    static constexpr float BurstLifetime = 2;
    static constexpr float BurstGap = 0.5f;

    bool MouseOverButton = false;
    // Entry 0 is the building effect's burst.
    std::vector<const Engine::Template*> ParticleEffectTemplates;
    Engine::Vec3 spawnPosition;
    RayHit rayHit;
    // The building-effect sequence started last.
    Engine::SequenceHandle cor;

    // Returns the copy, or none when the template entry does not exist.
    Engine::Node* SpawnParticleEffect(Engine::Vec3 p, int32_t PEindex, float PElifetime);
    // Not started: the caller starts it on this behaviour and keeps it in cor.
    Engine::Sequence SpawnBuildingFX(Engine::Vec3 p);
};
