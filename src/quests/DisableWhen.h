#pragma once
// Switches one aspect of its element every frame from conditions on the game state (the one
// condition: a meal's submission waits for review). In the disabling sense (isEnable false)
// the aspect is off while every condition holds; in the enabling sense it is on only then.
// A hand override holds until SetStateAutomatic.
#include <cstdint>
#include <vector>

#include "engine/Behaviour.h"

namespace Engine {
class Button;
class Image;
class Light;
class SpriteRenderer;
}  // namespace Engine

class DisableWhen : public Engine::Behaviour {
public:
    enum class Disabler : int32_t {
        SpriteRenederer = 0,
        Image = 1,
        Children = 2,
        Button = 3,
        Light = 4,
        ChildIndexA = 5
    };
    enum class DisableCondition : int32_t { QuestSubmissionAQueued = 0 };

    Disabler disable = Disabler::Image;
    std::vector<DisableCondition> disableConditions;
    bool isEnable = false;
    int32_t intA = 0;  // the quest number, and the child index for ChildIndexA
    bool isActive = false;
    bool isManuallyDisable = false;
    bool isManuallyEnable = false;

    void SetState();
    // true: the state the element has while no condition holds; false: while they hold.
    void SetStateManual(bool state) {
        isManuallyEnable = state;
        isManuallyDisable = !state;
    }
    void SetStateAutomatic() { isManuallyEnable = isManuallyDisable = false; }
    bool Holds(DisableCondition condition) const;

protected:
    void Update() override { SetState(); }

private:
    void Apply(bool state);

    Engine::SpriteRenderer* spriteRenderer = nullptr;
    Engine::Image* image = nullptr;
    Engine::Button* button = nullptr;
    Engine::Light* light = nullptr;
};
