#pragma once
// The village camera: dragging with the primary pointer button pans it, the scroll wheel
// zooms it in (down to zoomHeight, pitched to zoomAngle) or back out to its start height and
// pitch. Starting a pan or a zoom stops the move that was running.
//
// The drag collected over each interval (the pointer's travel as a share of the screen, times
// movingForce: world units per screen width or height) becomes a pan, so a slow drag pans as
// far as a quick one. Pans stay within panMin..panMax of the start position (x and z), which
// the scene sets so that the village always fills the view. A double click, or the
// RecenterKey, brings the camera back to its start.
#include "engine/Behaviour.h"
#include "engine/Input.h"
#include "engine/Math.h"

class CameraSmooth : public Engine::Behaviour {
public:
    enum class Move { None, Pan, ZoomIn, ZoomOut, Recenter };

    static constexpr Engine::KeyCode RecenterKey = Engine::KeyCode::C;

    float movingForce = 1;
    float zoomAngle = 30;
    float zoomHeight = 10;
    float zoomSpeed = 2;
    // Seconds of drag collected before they become a pan; counted down while dragging.
    float interval = 0.1f;
    float intervalCache = 0;
    Engine::Vec3 defaultPosition;
    Engine::Vec3 defaultRotation;
    bool isStarted = false;
    Engine::Vec3 mouseForce;
    Engine::Vec3 LastMousePosition;
    bool zoomingIn = false;
    bool zoomingOut = false;
    // How far from the start position a pan may take the camera (x and z; y is not used).
    Engine::Vec3 panMin{-5, 0, -5};
    Engine::Vec3 panMax{5, 0, 5};
    // Two presses this close in time and place make a double click.
    float doubleClickSeconds = 0.35f;
    float doubleClickPixels = 40;

    Move RunningMove() const { return move; }
    void StopMoves() { move = Move::None; }
    // Back to the start position and angles, zoomed out.
    void Recenter();
    // `position` with x and z brought within the pan limits.
    Engine::Vec3 WithinLimits(Engine::Vec3 position) const;

protected:
    void Awake() override;
    void Update() override;

private:
    void DragStep(float frameTime);
    void StartPan(Engine::Vec3 force);
    void StartZoom(bool in);
    void StepMove(float frameTime);
    // True when this press completes a double click.
    bool PressIsDoubleClick();

    Move move = Move::None;
    Engine::Vec3 targetPosition;
    Engine::Vec3 targetAngles;
    // The press that recentred owns the button until it is released: it pans nothing.
    bool dragSuppressed = false;
    double lastPressTime = -1e9;
    Engine::Vec2f lastPressAt;
};
