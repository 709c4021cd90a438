/*
 * Moves the state along the transition list, testing the source state first and then the trigger
 * or integer that guards the step.
 */
#include "Animator.h"

namespace Engine {

int Animator::GetInteger(std::string_view name) const {
    auto found = integers.find(name);
    return found == integers.end() ? 0 : found->second;
}

int Animator::TriggerCount(std::string_view name) const {
    auto found = triggerCounts.find(name);
    return found == triggerCounts.end() ? 0 : found->second;
}

void Animator::Update() {
    for (const auto& t : transitions) {
        if (!t.from.empty() && t.from != state) continue;
        // Skipped before the trigger is looked at, so a trigger leading to the current state stays
        // set.
        if (t.to == state) continue;
        if (t.isTrigger) {
            auto set = triggers.find(t.parameter);
            if (set == triggers.end()) continue;
            // Using up the trigger keeps one SetTrigger from driving a second transition on a
            // later frame.
            triggers.erase(set);
        } else if (GetInteger(t.parameter) != t.equals) {
            continue;
        }
        state = t.to;
        return;
    }
}

}  // namespace Engine
