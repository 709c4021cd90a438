#pragma once
// The main camera's view space and projection, as Camera::WorldToScreenPoint computes them,
// split in two so that triangles can be clipped at the near plane in between.
#include <optional>

#include "engine/Math.h"

namespace Engine {
class Camera;
}

namespace Desktop {

class ViewProjector {
public:
    // Screen of `screenWidth` x `screenHeight` canvas pixels.
    ViewProjector(const Engine::Camera& camera, int screenWidth, int screenHeight);

    Engine::Vec3 ToView(Engine::Vec3 world) const { return inverse.Rotate(world - position); }
    // Canvas pixels, origin bottom left; z is the view depth. Only for depth >= Near().
    Engine::Vec3 Project(Engine::Vec3 view) const;
    // False only when a ball of `radius` about a world point is wholly out of the picture:
    // behind the near plane, past the far one, or beside the screen.
    bool MayShow(Engine::Vec3 world, float radius) const { return ShownBounds(world, radius).has_value(); }
    // Where on screen (canvas pixels) such a ball can show; none when it cannot.
    std::optional<Engine::Rect> ShownBounds(Engine::Vec3 world, float radius) const;
    float Near() const { return nearPlane; }
    float Far() const { return farPlane; }
    Engine::Vec3 CameraPosition() const { return position; }

private:
    Engine::Vec3 position;
    Engine::Quat inverse;
    float tanHalf;
    bool orthographic;
    float orthographicSize;
    float nearPlane;
    float farPlane;
    float width;
    float height;
};

}  // namespace Desktop
