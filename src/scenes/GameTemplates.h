#pragma once
// The game's packaged templates: "HammerEff" (the hammer of upgrades and repairs, on the
// scene's canvas under the windows and tips),
// "ExplosionRoundFire" (the raid explosion) and the building burst "Effects/BuildingBurst"
// that BuildingFX copies as "PE_…".
namespace Engine {
class Runtime;
}

namespace Scenes {

inline constexpr const char* HammerTemplate = "HammerEff";
inline constexpr const char* HammerSprite = "UI/hammer";
inline constexpr const char* ExplosionTemplate = "ExplosionRoundFire";
inline constexpr const char* BuildingBurstTemplate = "Effects/BuildingBurst";

// Registering again replaces the builders with the same ones.
void RegisterGameTemplates(Engine::Runtime& runtime);

}  // namespace Scenes
