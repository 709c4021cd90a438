#pragma once
// The raid's packaged templates: the attack window's row "AttackerLstPfb", the friend
// list's row "FriendLstPfb", the attack target "AttackTarPfb" laid over a building, the smoke
// put in front of the camera when a shield takes a hit, and the debris a hit throws up.
namespace Engine {
class Runtime;
}

namespace Scenes {

inline constexpr const char* AttackerRowTemplate = "AttackerLstPfb";
inline constexpr const char* FriendRowTemplate = "FriendLstPfb";
inline constexpr const char* AttackTargetTemplate = "AttackTarPfb";
inline constexpr const char* RaidSmokeTemplate = "Effects/RaidSmoke";
inline constexpr const char* RaidDebrisTemplate = "Effects/RaidDebris";
// Rows are this far apart in their lists.
inline constexpr float RaidRowSpacing = 170;

// Registering again replaces the builders with the same ones.
void RegisterRaidTemplates(Engine::Runtime& runtime);

}  // namespace Scenes
