/*
 * A press runs from Press through Update to EndPress, which Update, OnDisable or OnApplicationQuit
 * calls, whichever comes first. restScale, taken when the press starts, is the size every dip is
 * computed from, so the shrinking never adds up.
 */
#include "FortuneWheelButton.h"

#include <cmath>
#include <numbers>

#include "Button.h"
#include "Camera.h"
#include "Image.h"
#include "Node.h"
#include "Runtime.h"

namespace Engine {

bool FortuneWheelButton::Press() {
    // The check comes first: it may tell the player why nothing happens.
    const bool allowed = !pressCheck || pressCheck();
    if (!allowed || !Interactable() || pressing) return false;
    onClick.Invoke();
    pressing = true;
    pressTime = 0;
    restScale = GetNode()->LocalScale();
    if (auto* image = GetComponent<Image>()) image->color = pressedColor;
    return true;
}

void FortuneWheelButton::AcquireCamera() { eventCamera = GetRuntime().MainCamera(); }

Camera* FortuneWheelButton::EventCamera() const { return eventCamera.Get(); }

bool FortuneWheelButton::Interactable() const {
    const auto* button = GetComponent<Button>();
    return !button || button->interactable;
}

void FortuneWheelButton::Update() {
    if (!pressing) return;
    pressTime += GetRuntime().GetTime().deltaTime;
    // Zero or negative pressSeconds ends the press on the first Update, which also keeps the
    // division below away from zero.
    if (pressSeconds <= 0 || pressTime >= pressSeconds) {
        EndPress();
        return;
    }
    // Half a sine wave: with 0.3 seconds, 0.15 gives sin(pi/2) = 1 and a scale of 0.88, and the
    // end is back near 1.
    const float dip = PressDip * std::sin(std::numbers::pi_v<float> * pressTime / pressSeconds);
    GetNode()->SetLocalScale(restScale * (1 - dip));
}

void FortuneWheelButton::OnDisable() {
    // Hidden mid-press: finish now. Removed with its node (a scene unloading, the game ending): nobody is left to pay.
    if (!pressing) return;
    if (GetNode()->IsLeaving()) {
        pressing = false;
        return;
    }
    EndPress();
}

void FortuneWheelButton::OnApplicationQuit() {
    if (pressing) EndPress();
}

void FortuneWheelButton::EndPress() {
    // Cleared before the handlers run, so one that hides the control does not end the press twice
    // through OnDisable.
    pressing = false;
    GetNode()->SetLocalScale(restScale);
    if (auto* image = GetComponent<Image>()) image->color = Color::White();
    onPressEnded.Invoke();
}

}  // namespace Engine
