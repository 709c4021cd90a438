#pragma once
// The spin subsystem's packaged templates: the coin burst of a coin reward, and the shield
// break (intact and broken shield, with its smoke) and a fresh smoke copy for each absorbed
// hit of a raid.
namespace Engine {
class Runtime;
}

namespace Scenes {

inline constexpr const char* CoinBurstTemplate = "Effects/CoinBurst";
inline constexpr const char* ShieldBreakTemplate = "Effects/ShieldBreak";
inline constexpr const char* ShieldSmokeTemplate = "Effects/ShieldSmoke";

// Registering again replaces the builders with the same ones.
void RegisterSpinTemplates(Engine::Runtime& runtime);

}  // namespace Scenes
