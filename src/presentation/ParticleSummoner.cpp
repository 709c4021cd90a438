/*
 * Checks the index before using it, so a negative or too large one, like an empty entry, ends in a
 * warning and a null result.
 */
#include "presentation/ParticleSummoner.h"

#include <string>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"

Engine::Node* ParticleSummoner::SummonParticles(int32_t i, Engine::Vec3 pos) {
    const Engine::Template* original =
        i >= 0 && static_cast<size_t>(i) < Particles.size() ? Particles[static_cast<size_t>(i)] : nullptr;
    if (!original) {
        GetRuntime().GetLog().Warning("ParticleSummoner: no particle template at index " + std::to_string(i) +
                                      "; fill Particles in the scene builder");
        return nullptr;
    }
    Engine::Node* copy = GetRuntime().Instantiate(original);
    // A copy that could not be made is passed on as null, so callers must check the result.
    if (copy) copy->SetPosition(pos);
    return copy;
}
