/*
 * Spawns short-lived copies of particle templates. SpawnBuildingFX builds a sequence whose steps
 * call SpawnParticleEffect, and that method schedules the removal of its copy itself, so the
 * caller need not destroy it.
 */
#include "presentation/BuildingFX.h"

#include <string>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Runtime.h"

namespace {
struct Scatter {
    float spread;
    float height;
};
// Three bursts close to the point at its height, then three wider ones a unit higher.
constexpr Scatter BurstScatter[] = {{5, 0}, {5, 0}, {5, 0}, {10, 1}, {10, 1}, {10, 1}};
constexpr int32_t BurstTemplate = 0;
}  // namespace

Engine::Node* BuildingFX::SpawnParticleEffect(Engine::Vec3 p, int32_t PEindex, float PElifetime) {
    spawnPosition = p;
    Engine::Runtime& runtime = GetRuntime();
    // The sign test comes first because a negative index cast to size_t would become a huge
    // number. An index out of range and a null entry both end in the warning below.
    const Engine::Template* original = PEindex >= 0 && static_cast<size_t>(PEindex) < ParticleEffectTemplates.size()
                                           ? ParticleEffectTemplates[static_cast<size_t>(PEindex)]
                                           : nullptr;
    if (!original) {
        runtime.GetLog().Warning("BuildingFX: no particle template at index " + std::to_string(PEindex) +
                                 "; fill ParticleEffectTemplates in the scene builder");
        return nullptr;
    }
    Engine::Node* copy = runtime.Instantiate(original);
    if (!copy) return nullptr;
    copy->SetPosition(p);
    copy->SetName(CopyPrefix + original->name + " (Template)");
    Engine::NodeRef ref = copy->Ref();
    // The copy may be gone before the delay ends, so the closure keeps a NodeRef and looks the
    // node up again instead of holding the pointer.
    Delay(PElifetime, [ref] {
        if (Engine::Node* node = ref.Get()) node->Destroy();
    });
    return copy;
}

Engine::Sequence BuildingFX::SpawnBuildingFX(Engine::Vec3 p) {
    Engine::Sequence sequence;
    for (const Scatter scatter : BurstScatter) {
        // The offset is drawn when the step runs, not when the sequence is built, so scatter is
        // captured by value to outlive the loop. Bursts start at about 0, 0.5, 1, 1.5, 2 and 2.5
        // s; the last copy goes at about 4.5 s.
        sequence
            .Do([this, p, scatter] {
                Engine::Random& random = GetRuntime().GetRandom();
                const float x = random.Range(-scatter.spread, scatter.spread);
                const float z = random.Range(-scatter.spread, scatter.spread);
                SpawnParticleEffect(p + Engine::Vec3{x, scatter.height, z}, BurstTemplate, BurstLifetime);
            })
            .Wait(BurstGap);
    }
    return sequence;
}
