/*
 * Copies a camera's pose and lens once, then maps view-space points to canvas pixels, in
 * perspective or orthographically.
 */
#include "app/desktop/ViewProjector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Camera.h"
#include "engine/Node.h"

namespace Desktop {

// Dividing by 360 both halves the field of view and turns degrees into radians. The lower bounds
// keep the near plane and screen size above zero.
ViewProjector::ViewProjector(const Engine::Camera& camera, int screenWidth, int screenHeight)
    : position(camera.GetNode()->Position()),
      inverse(camera.GetNode()->Rotation().Inverse()),
      tanHalf(std::tan(camera.fieldOfView * std::numbers::pi_v<float> / 360.0f)),
      orthographic(camera.orthographic),
      orthographicSize(camera.orthographicSize),
      nearPlane(std::max(camera.nearClipPlane, 0.01f)),
      farPlane(camera.farClipPlane),
      width(static_cast<float>(std::max(screenWidth, 1))),
      height(static_cast<float>(std::max(screenHeight, 1))) {}

Engine::Vec3 ViewProjector::Project(Engine::Vec3 view) const {
    // Half the visible height at this depth; a point with view.y equal to it lands on the top
    // edge.
    const float half = orthographic ? orthographicSize : view.z * tanHalf;
    if (half == 0) return {width / 2, height / 2, view.z};
    const float aspect = width / height;
    return {(0.5f + 0.5f * view.x / (half * aspect)) * width, (0.5f + 0.5f * view.y / half) * height, view.z};
}

}  // namespace Desktop
