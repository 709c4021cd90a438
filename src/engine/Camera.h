#pragma once
// A camera looking along its node's forward axis (+z of the node). Screen points are pixels
// of the runtime's screen with the origin at the bottom left; their z is the distance in
// front of the camera (negative behind it).
#include "Component.h"
#include "Math.h"

namespace Engine {

class Camera : public Component {
public:
    bool isMain = false;     // a candidate for Runtime::MainCamera
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height in world units
    Color background = Color::Black();

    Vec3 WorldToScreenPoint(Vec3 world) const;
    // The inverse: screen.z is the distance in front of the camera.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
};

}  // namespace Engine
