#include "village/CameraSmooth.h"

#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Runtime.h"

namespace {
constexpr float ArriveDistance = 0.1f;
constexpr float PanBlendRate = 2;
}  // namespace

void CameraSmooth::Awake() {
    defaultPosition = GetNode()->Position();
    defaultRotation = GetNode()->LocalEulerAngles();
    intervalCache = interval;
}

void CameraSmooth::Update() {
    const Engine::Input& input = GetRuntime().GetInput();
    const float frameTime = GetRuntime().GetTime().deltaTime;
    if (input.GetMouseButton(0)) {
        if (!isStarted) {
            const Engine::Vec2f pointer = input.MousePosition();
            LastMousePosition = {pointer.x, pointer.y, 0};
            mouseForce = {};
            isStarted = true;
        }
        DragStep(frameTime);
    }
    if (input.GetMouseButtonUp(0)) {
        mouseForce = {};
        LastMousePosition = {};
        isStarted = false;
    }
    const float scroll = input.ScrollDelta();
    if (scroll < 0 && !zoomingOut) {
        StartZoom(false);
    } else if (scroll > 0 && !zoomingIn) {
        StartZoom(true);
    }
    StepMove(frameTime);
}

void CameraSmooth::DragStep(float frameTime) {
    const Engine::Vec2f pointer = GetRuntime().GetInput().MousePosition();
    if (interval > 0) {
        // A frame without game time (paused) collects nothing rather than an infinite pan.
        if (frameTime > 0) {
            const float width = static_cast<float>(GetRuntime().ScreenWidth());
            const float height = static_cast<float>(GetRuntime().ScreenHeight());
            mouseForce.x = movingForce * ((pointer.x - LastMousePosition.x) / width) / frameTime;
            mouseForce.z = movingForce * ((pointer.y - LastMousePosition.y) / height) / frameTime;
        }
        LastMousePosition = {pointer.x, pointer.y, 0};
    } else {
        StartPan(mouseForce);
        mouseForce = {};
        if (interval != intervalCache) interval = intervalCache;
    }
    interval -= frameTime;
}

void CameraSmooth::StartPan(Engine::Vec3 force) {
    const Engine::Vec3 at = GetNode()->Position();
    move = Move::Pan;
    targetPosition = {at.x - force.x, at.y, at.z - force.z};
}

void CameraSmooth::StartZoom(bool in) {
    zoomingIn = in;
    zoomingOut = !in;
    const Engine::Vec3 at = GetNode()->Position();
    const Engine::Vec3 angles = GetNode()->LocalEulerAngles();
    move = in ? Move::ZoomIn : Move::ZoomOut;
    targetPosition = {at.x, in ? zoomHeight : defaultPosition.y, at.z};
    targetAngles = {in ? zoomAngle : defaultRotation.x, angles.y, angles.z};
}

void CameraSmooth::StepMove(float frameTime) {
    if (move == Move::None) return;
    Engine::Node& camera = *GetNode();
    const Engine::Vec3 at = camera.Position();
    if (Engine::Distance(at, targetPosition) <= ArriveDistance) {
        move = Move::None;
        return;
    }
    if (move == Move::Pan) {
        camera.SetPosition(Engine::Lerp(at, targetPosition, PanBlendRate * frameTime));
        return;
    }
    const float t = zoomSpeed * frameTime;
    camera.SetPosition(Engine::Lerp(at, targetPosition, t));
    camera.SetLocalEulerAngles(Engine::Lerp(camera.LocalEulerAngles(), targetAngles, t));
}
