#pragma once
// The login scene "LoadScene": the cloud controller, the version check with its update
// panel, the device preferences, the game root with its windows (made once per run; it
// survives loads), the sign-in and sign-up forms, the loading label and the first-launch
// tutorial. Components are added in the order they must wake: the version check clears
// the preferences before anything reads them.
namespace Engine {
class Runtime;
}

namespace Scenes {

inline constexpr const char* LoadSceneName = "LoadScene";

void BuildLoadScene(Engine::Runtime& runtime);
// Registers the scene under "LoadScene".
void RegisterLoadScene(Engine::Runtime& runtime);

}  // namespace Scenes
