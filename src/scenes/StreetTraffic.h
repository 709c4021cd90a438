#pragma once
// The village's street traffic. Cars of four kinds (hatchback, van, pickup, village bus) in
// several colours are packaged templates under "Cars/", built from Model primitives facing
// +z. Spawners sit where streets leave the view: cars pull out of the square down the main
// street towards the viewer, and drive both ways along the back road behind the square,
// which runs off both sides of the village. No street a car uses passes through a building,
// a stall or the fountain.
#include <string>
#include <vector>

namespace Engine {
class Runtime;
}

namespace Scenes {

std::vector<std::string> CarTemplatePaths();
void RegisterCarTemplates(Engine::Runtime& runtime);
// Builds the root "Traffic": the back road and the spawners, which send the registered cars.
void BuildStreetTraffic(Engine::Runtime& runtime);

}  // namespace Scenes
