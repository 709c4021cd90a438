/*
 * Runs a prize wheel whose result is drawn when the spin starts; the motion only leads to it. Spin
 * fixes the start and end angles, Update eases between them through Turn, and Rest settles the
 * wheel and tells the listeners. Finish takes the same last steps at once. Angles are in degrees,
 * and a growing rotation turns the wheel clockwise.
 */
#include "FortuneWheel.h"

#include <algorithm>
#include <cmath>

#include "AudioSource.h"
#include "Button.h"
#include "Node.h"
#include "Runtime.h"
#include "engine/Random.h"

namespace Engine {
namespace {

// std::fmod keeps the sign, so -90 first stays -90 and then becomes 270. A tiny negative angle
// plus 360 can round to exactly 360, which is returned as 0 to keep the result below 360.
float Wrap360(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0) wrapped += 360;
    return wrapped >= 360 ? 0 : wrapped;
}

// Counts sector borders from the top: it falls by one each time a border passes the pointer
// while the wheel turns clockwise.
long BorderIndex(float rotation, float width) {
    // With a width of 90, rotation 40 gives floor(5 / 90) = 0 and rotation 50 gives floor(-5 / 90)
    // = -1: the border at 45 has passed.
    return static_cast<long>(std::floor((-static_cast<double>(rotation) + width / 2) / width));
}

}  // namespace

// Fast at first, slow at the end: half the time covers 1 - 0.125 = 0.875 of the way.
float FortuneWheel::EaseOut(float t) {
    const float u = 1 - Clamp01(t);
    return 1 - u * u * u;
}

// Sector 0 is centred on the pointer at rotation 0, hence the half width. With four sectors,
// rotation 90 gives Wrap360(-45) / 90 = 3.5, so sector 3. The clamp covers rounding at the upper
// edge.
int FortuneWheel::SectorUnderPointer(float rotation, int n) {
    if (n <= 0) return -1;
    const float width = 360.0f / static_cast<float>(n);
    const auto index = static_cast<int>(std::floor(Wrap360(-rotation + width / 2) / width));
    return std::clamp(index, 0, n - 1);
}

bool FortuneWheel::Spin() {
    if (spinning || sectors.empty()) return false;
    Random& random = GetRuntime().GetRandom();
    const int n = SectorCount();
    drawn = random.Range(0, n);
    const float width = SectorWidth();
    const float spread = random.Range(-RestSpread, RestSpread) * width;
    // Rest where the drawn sector's middle (give or take the spread) is under the pointer.
    const float rest = Wrap360(-(static_cast<float>(drawn) * width + spread));
    startRotation = Wrap360(rotation);
    rotation = startRotation;
    // The last term is the clockwise way still to go, so the wheel never turns back. From 300 to a
    // rest of 270 it adds 330, and 630 is 270 again after wrapping.
    endRotation = startRotation + 360.0f * static_cast<float>(std::max(wholeTurns, 0)) + Wrap360(rest - startRotation);
    elapsed = 0;
    celebration = 0;
    spinning = true;
    if (spinButton) spinButton->interactable = false;
    return true;
}

void FortuneWheel::Finish() {
    if (!spinning) return;
    Turn(endRotation);
    Rest();
}

// A wheel that is merely hidden or disabled gets no more updates, so its spin is completed here
// and the listeners still hear the result.
void FortuneWheel::OnDisable() {
    // Removed with its node, nothing is left to hear the result.
    if (!GetNode()->IsLeaving()) Finish();
}

int FortuneWheel::CurrentSector() const { return SectorUnderPointer(rotation, SectorCount()); }

void FortuneWheel::SetRotation(float degrees) {
    if (std::isfinite(degrees)) rotation = degrees;
}

float FortuneWheel::SectorWidth() const {
    return sectors.empty() ? 360.0f : 360.0f / static_cast<float>(SectorCount());
}

float FortuneWheel::SectorAngle(int i) const { return Wrap360(static_cast<float>(i) * SectorWidth() + rotation); }

bool FortuneWheel::LampLit(int lamp) const {
    if (celebration > 0) {
        // Counts the flash periods since the celebration began; even ones are lit, so it opens
        // with all lamps on.
        const auto flashes = static_cast<int>((CelebrationSeconds - celebration) / CelebrationFlashSeconds);
        return flashes % 2 == 0;
    }
    return (lamp + lampPhase) % 2 == 0;
}

Node* FortuneWheel::Face() const { return face ? face : GetNode(); }

void FortuneWheel::Update() {
    const float dt = GetRuntime().GetTime().deltaTime;
    kick = std::max(0.0f, kick - dt / KickSeconds);
    if (!spinning) {
        celebration = std::max(0.0f, celebration - dt);
        restClock += dt;
        if (restClock >= RestBlinkSeconds) {
            // The remainder carries over to the next blink; a long frame still moves the lamps by
            // one step only.
            restClock = std::fmod(restClock, RestBlinkSeconds);
            ++lampPhase;
        }
        return;
    }
    elapsed += dt;
    // A duration of zero or less ends the spin on the first update.
    const float t = spinSeconds > 0 ? elapsed / spinSeconds : 1;
    if (t < 1) {
        Turn(startRotation + (endRotation - startRotation) * EaseOut(t));
        return;
    }
    Turn(endRotation);
    Rest();
}

void FortuneWheel::Turn(float to) {
    const float width = SectorWidth();
    // The index falls as the rotation grows, so old minus new is the number of borders passed,
    // possibly several in one frame.
    const long passed = BorderIndex(rotation, width) - BorderIndex(to, width);
    rotation = to;
    if (passed <= 0) return;
    // Only parity matters: two steps bring the alternating lamps back to the same pattern.
    lampPhase += static_cast<int>(passed % 2);
    kick = 1;
    if (tickSound) tickSound->Play();
}

void FortuneWheel::Rest() {
    spinning = false;
    rotation = Wrap360(rotation);
    celebration = CelebrationSeconds;
    restClock = 0;
    if (spinButton) spinButton->interactable = true;
    // Comes last, when the wheel is already at rest, so that a listener can read the final sector
    // or call Spin again.
    onSpinEnded.Invoke();
}

}  // namespace Engine
