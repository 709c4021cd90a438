/*
 * Turns pointer, key and wheel input into one camera move at a time. Update handles recentring
 * first, then drag, release and scroll, and lets StepMove advance whatever move is set. StartPan,
 * StartZoom and Recenter only choose the move and its targets; StepMove alone changes the node.
 * Awake has to note the start pose before any of this, since limits and targets are measured from
 * it.
 */
#include "village/CameraSmooth.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/Runtime.h"

namespace {
// Each step covers a share of the way that is left and so only creeps up on the target; a move
// ends once it is this close.
constexpr float ArriveDistance = 0.1f;
constexpr float PanBlendRate = 2;
}  // namespace

void CameraSmooth::Awake() {
    defaultPosition = GetNode()->Position();
    defaultRotation = GetNode()->LocalEulerAngles();
    // DragStep counts interval itself down, so the full length is kept here to restart it from.
    intervalCache = interval;
}

void CameraSmooth::Update() {
    const Engine::Input& input = GetRuntime().GetInput();
    const float frameTime = GetRuntime().GetTime().deltaTime;
    if (input.GetKeyDown(RecenterKey)) Recenter();
    if (input.GetMouseButtonDown(0) && PressIsDoubleClick()) {
        Recenter();
        dragSuppressed = true;
    }
    if (input.GetMouseButton(0) && !dragSuppressed) {
        // The drag's first frame takes the pointer's place as its origin; otherwise the distance
        // from the zeroed position would count as travel.
        if (!isStarted) {
            const Engine::Vec2f pointer = input.MousePosition();
            LastMousePosition = {pointer.x, pointer.y, 0};
            mouseForce = {};
            isStarted = true;
        }
        DragStep(frameTime);
    }
    // Travel that has not yet become a pan is dropped on release.
    if (input.GetMouseButtonUp(0)) {
        mouseForce = {};
        LastMousePosition = {};
        isStarted = false;
        dragSuppressed = false;
    }
    const float scroll = input.ScrollDelta();
    // The flags outlast the move itself, so more scrolling the same way does not start the zoom
    // again.
    if (scroll < 0 && !zoomingOut) {
        StartZoom(false);
    } else if (scroll > 0 && !zoomingIn) {
        StartZoom(true);
    }
    StepMove(frameTime);
}

bool CameraSmooth::PressIsDoubleClick() {
    const Engine::Vec2f at = GetRuntime().GetInput().MousePosition();
    // Unscaled time lets a double click be recognised while game time stands still.
    const double now = GetRuntime().GetTime().unscaledTime;
    const bool near = std::hypot(at.x - lastPressAt.x, at.y - lastPressAt.y) <= doubleClickPixels;
    const bool soon = now - lastPressTime <= doubleClickSeconds;
    // A third press starts afresh rather than making a second double click.
    lastPressTime = near && soon ? -1e9 : now;
    lastPressAt = at;
    return near && soon;
}

void CameraSmooth::DragStep(float frameTime) {
    const Engine::Vec2f pointer = GetRuntime().GetInput().MousePosition();
    // With movingForce 1, a drag of 100 pixels on a screen 1000 wide adds 0.1 to mouseForce.x;
    // vertical travel goes to z.
    if (interval > 0) {
        // A frame without game time (paused) collects nothing.
        if (frameTime > 0) {
            const float width = static_cast<float>(GetRuntime().ScreenWidth());
            const float height = static_cast<float>(GetRuntime().ScreenHeight());
            mouseForce.x += movingForce * (pointer.x - LastMousePosition.x) / width;
            mouseForce.z += movingForce * (pointer.y - LastMousePosition.y) / height;
        }
        LastMousePosition = {pointer.x, pointer.y, 0};
    } else {
        // LastMousePosition is not moved on in this branch, so this frame's travel stays in the
        // difference for the next collecting frame.
        StartPan(mouseForce);
        mouseForce = {};
        if (interval != intervalCache) interval = intervalCache;
    }
    interval -= frameTime;
}

// The limits are offsets: a start x of 10 with panMin.x -5 and panMax.x 5 allows 5 to 15. Each
// minimum must not exceed its maximum.
Engine::Vec3 CameraSmooth::WithinLimits(Engine::Vec3 position) const {
    position.x = std::clamp(position.x, defaultPosition.x + panMin.x, defaultPosition.x + panMax.x);
    position.z = std::clamp(position.z, defaultPosition.z + panMin.z, defaultPosition.z + panMax.z);
    return position;
}

void CameraSmooth::StartPan(Engine::Vec3 force) {
    // A pan still under way goes on from where it was heading, so that a long drag adds up.
    const Engine::Vec3 from = move == Move::Pan ? targetPosition : GetNode()->Position();
    move = Move::Pan;
    // The force is subtracted, so the camera moves against the drag. Height stays at its present
    // value, which leaves an interrupted zoom where it had got to.
    targetPosition = WithinLimits({from.x - force.x, GetNode()->Position().y, from.z - force.z});
}

void CameraSmooth::StartZoom(bool in) {
    zoomingIn = in;
    zoomingOut = !in;
    const Engine::Vec3 at = GetNode()->Position();
    const Engine::Vec3 angles = GetNode()->LocalEulerAngles();
    move = in ? Move::ZoomIn : Move::ZoomOut;
    targetPosition = WithinLimits({at.x, in ? zoomHeight : defaultPosition.y, at.z});
    targetAngles = {in ? zoomAngle : defaultRotation.x, angles.y, angles.z};
}

// Counts as zoomed out, so scrolling out afterwards does nothing while scrolling in starts a zoom.
void CameraSmooth::Recenter() {
    zoomingIn = false;
    zoomingOut = true;
    mouseForce = {};
    move = Move::Recenter;
    targetPosition = defaultPosition;
    targetAngles = defaultRotation;
}

void CameraSmooth::StepMove(float frameTime) {
    if (move == Move::None) return;
    Engine::Node& camera = *GetNode();
    const Engine::Vec3 at = camera.Position();
    if (Engine::Distance(at, targetPosition) <= ArriveDistance) {
        // Arriving lands on the destination: a slow drag is a string of pans shorter than
        // the arrival distance, each of which would otherwise be dropped.
        if (move == Move::Pan || move == Move::Recenter) camera.SetPosition(targetPosition);
        // Recentring also sets its angles exactly, while a zoom keeps the height and pitch its
        // last blend reached.
        if (move == Move::Recenter) camera.SetLocalEulerAngles(targetAngles);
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
