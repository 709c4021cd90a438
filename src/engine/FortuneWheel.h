#pragma once
// A prize wheel of equal sectors under a fixed pointer at the top.
//
// Spin draws the winning sector uniformly with the runtime's random numbers, each spin on its
// own, and turns the wheel clockwise with an ease-out for spinSeconds of game time, so that
// it comes to rest with the pointer inside that sector. Every sector that passes the pointer
// ticks the sound, knocks the pointer and steps the rim lamps. While the wheel turns a further
// Spin is ignored and the spin button is not interactable; at rest the button is interactable
// again, then onSpinEnded runs (the result notification). A spin that started always ends:
// hidden or quitting mid-turn, the wheel comes to rest on the drawn sector at once.
//
// Angles are degrees clockwise from the top. At rotation 0 sector 0 sits under the pointer
// and sector 1 to its right. The front end draws the wheel on its face node.
#include <string>
#include <vector>

#include "Behaviour.h"
#include "Math.h"
#include "NamedEvent.h"
#include "Sprite.h"

namespace Engine {

class AudioSource;
class Button;
class Node;

struct WheelSector {
    Color color = Color::White();
    SpritePtr picture;  // near the rim, its top toward the rim
    std::string label;  // under the picture
};

class FortuneWheel : public Behaviour {
public:
    static constexpr float RestBlinkSeconds = 0.5f;
    static constexpr float CelebrationSeconds = 1.5f;
    static constexpr float CelebrationFlashSeconds = 0.15f;
    static constexpr float KickSeconds = 0.12f;
    // The pointer comes to rest at most this share of a sector away from its middle.
    static constexpr float RestSpread = 0.4f;

    std::vector<WheelSector> sectors;
    float spinSeconds = 4.5f;
    int wholeTurns = 5;  // full turns before the last part of a spin
    int lampCount = 20;
    Node* face = nullptr;              // the node the wheel is drawn on; none: this node
    Button* spinButton = nullptr;      // not interactable while the wheel turns
    AudioSource* tickSound = nullptr;  // played as sectors pass the pointer
    SpritePtr pointerPicture;          // none: the front end draws a plain pointer
    NamedEvent<> onSpinEnded;

    // Starts a spin; false (nothing changes) while one runs or without sectors.
    bool Spin();
    // A running spin comes to rest at once on its drawn sector, with its notification.
    void Finish();
    bool IsSpinning() const { return spinning; }
    int SectorCount() const { return static_cast<int>(sectors.size()); }
    // The sector under the pointer now; after a spin, the one that won. -1 without sectors.
    int CurrentSector() const;
    // The sector the running or last spin drew; -1 before the first.
    int DrawnSector() const { return drawn; }
    float Rotation() const { return rotation; }
    void SetRotation(float degrees);
    // Where the middle of sector i is on screen now.
    float SectorAngle(int i) const;
    float SectorWidth() const;
    bool LampLit(int lamp) const;
    // 1 just after a sector passed the pointer, falling to 0 within KickSeconds.
    float PointerKick() const { return kick; }
    Node* Face() const;

    // Fast start, slow finish: 0 → 0, 1 → 1, clamped outside.
    static float EaseOut(float t);
    // The sector under the pointer at a rotation, for n sectors.
    static int SectorUnderPointer(float rotation, int n);

protected:
    void Update() override;
    void OnDisable() override;
    void OnApplicationQuit() override { Finish(); }

private:
    void Turn(float to);
    void Rest();

    float rotation = 0;
    bool spinning = false;
    int drawn = -1;
    float startRotation = 0;
    float endRotation = 0;
    float elapsed = 0;
    int lampPhase = 0;
    float restClock = 0;
    float celebration = 0;  // seconds of flashing left
    float kick = 0;
};

}  // namespace Engine
