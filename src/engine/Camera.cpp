/*
 * Converts points between world and screen by way of the camera's own axes, where z is the depth.
 * Both directions share the half height of the view at that depth, so they undo each other.
 */
#include "Camera.h"

#include <numbers>

#include "Node.h"
#include "Runtime.h"

namespace Engine {

namespace {

// Half the view's height at distance 1 (perspective) or in world units (orthographic).
float HalfHeight(const Camera& c, float depth) {
    if (c.orthographic) return c.orthographicSize;
    // Dividing by 360 halves the angle while turning it into radians: 60 degrees at depth 1 gives
    // tan(30°), about 0.577.
    return depth * std::tan(c.fieldOfView * std::numbers::pi_v<float> / 360.0f);
}

}  // namespace

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Node* node = GetNode();
    Runtime& runtime = GetRuntime();
    float width = static_cast<float>(runtime.ScreenWidth());
    float height = static_cast<float>(runtime.ScreenHeight());
    // The position is subtracted before the inverse rotation; ScreenToWorldPoint undoes these in
    // the opposite order.
    Vec3 view = node->Rotation().Inverse().Rotate(world - node->Position());
    float half = HalfHeight(*this, view.z);
    // A perspective view has no height at depth 0; the screen's centre is returned instead of
    // dividing by zero.
    if (half == 0) return {width / 2, height / 2, view.z};
    float aspect = width / height;
    // On a 600 pixel high screen, view.y = half gives 600, 0 gives 300 and -half gives 0.
    return {(0.5f + 0.5f * view.x / (half * aspect)) * width, (0.5f + 0.5f * view.y / half) * height, view.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    const Node* node = GetNode();
    Runtime& runtime = GetRuntime();
    float width = static_cast<float>(runtime.ScreenWidth());
    float height = static_cast<float>(runtime.ScreenHeight());
    float half = HalfHeight(*this, screen.z);
    float aspect = width / height;
    Vec3 view{(screen.x / width - 0.5f) * 2 * half * aspect, (screen.y / height - 0.5f) * 2 * half, screen.z};
    return node->Position() + node->Rotation().Rotate(view);
}

}  // namespace Engine
