/*
 * Projects world points into canvas pixels for one camera and bounds where a ball can appear. The
 * constructor copies what it needs from the camera and its node, so a camera that changes later
 * calls for a new projector. Points go through ToView and then Project; ShownBounds sends the
 * corners of a box through Project.
 */
#include "app/desktop/ViewProjector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/Camera.h"
#include "engine/Node.h"

namespace Desktop {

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

// `half` is half the height of the view at that depth. With a field of view of 90 degrees tanHalf
// is 1, so at depth 10 a point with y 5 lands at 0.75 of the screen's height.
Engine::Vec3 ViewProjector::Project(Engine::Vec3 view) const {
    const float half = orthographic ? orthographicSize : view.z * tanHalf;
    if (half == 0) return {width / 2, height / 2, view.z};
    const float aspect = width / height;
    return {(0.5f + 0.5f * view.x / (half * aspect)) * width, (0.5f + 0.5f * view.y / half) * height, view.z};
}

std::optional<Engine::Rect> ViewProjector::ShownBounds(Engine::Vec3 world, float radius) const {
    const Engine::Vec3 view = ToView(world);
    const float nearest = std::max(view.z - radius, nearPlane);
    const float farthest = view.z + radius;
    if (farthest < nearPlane || nearest > farPlane) return std::nullopt;
    // What lies before the near plane is cut off, so the box's corners from the nearest
    // drawn depth on bound what shows.
    constexpr float Huge = std::numeric_limits<float>::max();
    float left = Huge, right = -Huge, bottom = Huge, top = -Huge;
    // In perspective either depth can give the outermost pixel: for x from 1 to 3 the left edge
    // comes from the farthest depth and the right edge from the nearest.
    for (const float z : {nearest, farthest}) {
        for (const float x : {view.x - radius, view.x + radius}) {
            for (const float y : {view.y - radius, view.y + radius}) {
                const Engine::Vec3 p = Project({x, y, z});
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                bottom = std::min(bottom, p.y);
                top = std::max(top, p.y);
            }
        }
    }
    if (right < 0 || left > width || top < 0 || bottom > height) return std::nullopt;
    return Engine::Rect{left, bottom, right - left, top - bottom};
}

}  // namespace Desktop
