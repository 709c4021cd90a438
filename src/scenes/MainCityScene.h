#pragma once
// The game scene "MainCity": the tilted camera with CameraSmooth over the village green (street,
// fountain square, pond, flower beds, woods and hills), the building
// manager on "BuildingRoot", the six slots under "Empty/BuildingRoot" in slot order (child 0
// the never-shown empty lot, then a look per level), the damage groups (in a visited village
// the friend's damage markers instead), the "Canvas" with the repair marks, and the starter that
// hands the fresh scene to the game root.
namespace Engine {
class Runtime;
}

namespace Scenes {

inline constexpr const char* MainCitySceneName = "MainCity";

void BuildMainCity(Engine::Runtime& runtime);
// Registers the scene under "MainCity" and the game's templates.
void RegisterMainCity(Engine::Runtime& runtime);

}  // namespace Scenes
