#pragma once
// An animation controller reduced to what game code reads and writes: integer parameters,
// triggers and the current state. Transitions, when given, are taken in Update while the
// animator is active (one per frame, first match in list order); a trigger stays set until a
// transition uses it or it is reset.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Behaviour.h"

namespace Engine {

struct AnimatorTransition {
    std::string from;  // empty: from any state
    std::string to;
    std::string parameter;  // a trigger, or an integer parameter
    bool isTrigger = false;
    int equals = 0;  // for an integer parameter
};

class Animator : public Behaviour {
public:
    std::vector<AnimatorTransition> transitions;

    void SetInteger(const std::string& name, int value) { integers[name] = value; }
    int GetInteger(std::string_view name) const;  // 0 when never set
    void SetTrigger(const std::string& name) {
        triggers.insert(name);
        ++triggerCounts[name];
    }
    void ResetTrigger(const std::string& name) { triggers.erase(name); }
    bool IsTriggerSet(std::string_view name) const { return triggers.find(name) != triggers.end(); }
    // Every SetTrigger so far, for tests and the driver.
    int TriggerCount(std::string_view name) const;

    const std::string& CurrentState() const { return state; }
    void SetState(std::string name) { state = std::move(name); }

protected:
    void Update() override;

private:
    std::map<std::string, int, std::less<>> integers;
    std::set<std::string, std::less<>> triggers;
    std::map<std::string, int, std::less<>> triggerCounts;
    std::string state = "Entry";
};

}  // namespace Engine
