#pragma once
// The game's templates and scenes, as every front end registers them.
namespace Engine {
class Runtime;
}

namespace App {

void RegisterGameScenes(Engine::Runtime& runtime);

// The scene the game starts in.
inline constexpr const char* FirstSceneName = "LoadScene";

}  // namespace App
