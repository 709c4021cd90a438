#pragma once
// The village camera: dragging with the primary pointer button pans it, the scroll wheel
// zooms it in (down to zoomHeight, pitched to zoomAngle) or back out to its start height and
// pitch. Starting a pan or a zoom stops the move that was running.
#include "engine/Behaviour.h"
#include "engine/Math.h"

class CameraSmooth : public Engine::Behaviour {
public:
    enum class Move { None, Pan, ZoomIn, ZoomOut };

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

    Move RunningMove() const { return move; }
    void StopMoves() { move = Move::None; }

protected:
    void Awake() override;
    void Update() override;

private:
    void DragStep(float frameTime);
    void StartPan(Engine::Vec3 force);
    void StartZoom(bool in);
    void StepMove(float frameTime);

    Move move = Move::None;
    Engine::Vec3 targetPosition;
    Engine::Vec3 targetAngles;
};
