#pragma once
// The spin control of a fortune wheel, on a node whose Button click calls Press.
//
// A press first asks pressCheck (the game's cost check). Only when that allows it and the
// button is interactable does onClick run (bound to the wheel's Spin) and the press animation
// play: the control dips and darkens for pressSeconds. When the animation ends its picture is
// white again and onPressEnded runs (where the game takes the spin's cost). A press cut short
// by hiding the control or by the game quitting ends at once, so a spin that started is always paid for.
#include <functional>

#include "Behaviour.h"
#include "Handles.h"
#include "Math.h"
#include "NamedEvent.h"

namespace Engine {

class Camera;

class FortuneWheelButton : public Behaviour {
public:
    static constexpr float PressDip = 0.12f;  // share of its size the control shrinks by

    std::function<bool()> pressCheck;  // none: every press is allowed
    NamedEvent<> onClick;
    NamedEvent<> onPressEnded;
    float pressSeconds = 0.3f;
    Color pressedColor{0.7f, 0.7f, 0.7f, 1};

    // True when the press started a spin.
    bool Press();
    bool IsPressing() const { return pressing; }
    // Takes the current main camera again, the one a wheel placed in the world is pressed
    // through; after a scene load the old camera is gone.
    void AcquireCamera();
    Camera* EventCamera() const;

protected:
    void Update() override;
    void OnDisable() override;
    void OnApplicationQuit() override;

private:
    bool Interactable() const;
    void EndPress();

    bool pressing = false;
    float pressTime = 0;
    Vec3 restScale = Vec3::One();
    ComponentRef<Camera> eventCamera;
};

}  // namespace Engine
