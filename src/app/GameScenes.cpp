/*
 * Registers the framework's templates, then the game's templates, the load scene and the main
 * city, all on the given runtime.
 */
#include "app/GameScenes.h"

#include "framework/FrameworkTemplates.h"
#include "scenes/GameTemplates.h"
#include "scenes/LoadSceneBuilder.h"
#include "scenes/MainCityScene.h"

namespace App {

void RegisterGameScenes(Engine::Runtime& runtime) {
    Lumenkit::RegisterFrameworkTemplates(runtime);
    Scenes::RegisterGameTemplates(runtime);
    Scenes::RegisterLoadScene(runtime);
    Scenes::RegisterMainCity(runtime);
}

}  // namespace App
