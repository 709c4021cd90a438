/*
 * Places its node over a world point by projecting it through the main camera and moving the
 * origin from the screen's corner to the canvas's centre.
 */
#include "scenes/WorldAnchor.h"

#include "engine/Camera.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "scenes/UiKit.h"

namespace Scenes {

void WorldAnchor::Follow() {
    const Engine::Camera* camera = GetRuntime().MainCamera();
    // Without a camera the node keeps its last place.
    if (!camera) return;
    const Engine::Vec3 screen = camera->WorldToScreenPoint(worldPoint);
    // With no offset, screen point (540, 960) becomes (0, 0).
    GetNode()->SetLocalPosition(
        {screen.x - CanvasWidth / 2 + screenOffset.x, screen.y - CanvasHeight / 2 + screenOffset.y, 0});
}

}  // namespace Scenes
