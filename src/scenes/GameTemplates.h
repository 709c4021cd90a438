#pragma once
// The game's packaged templates: "HammerEff" (the repair hammer on the canvas),
// "ExplosionRoundFire" (the raid explosion) and the building burst "Effects/BuildingBurst"
// that BuildingFX copies as "PE_…".
namespace Engine {
class Runtime;
}

namespace Scenes {

inline constexpr const char* HammerTemplate = "HammerEff";
inline constexpr const char* ExplosionTemplate = "ExplosionRoundFire";
inline constexpr const char* BuildingBurstTemplate = "Effects/BuildingBurst";

// Registering again replaces the builders with the same ones.
void RegisterGameTemplates(Engine::Runtime& runtime);

}  // namespace Scenes
