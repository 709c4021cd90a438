#pragma once
// A behaviour that writes every hook it receives into a shared journal as "<label>.<Hook>",
// with the frame number of the hook for the frame phases.
#include <functional>
#include <string>
#include <vector>

#include "engine/Runtime.h"

namespace EngineTests {

using Journal = std::vector<std::string>;

class LifecycleProbe : public Engine::Behaviour {
public:
    LifecycleProbe(Journal& journal, std::string label) : journal(journal), label(std::move(label)) {}

    std::function<void()> onAwake, onEnable, onStart, onUpdate, onDisable, onDestroy;

protected:
    void Awake() override { Note("Awake", onAwake); }
    void OnEnable() override { Note("OnEnable", onEnable); }
    void Start() override { Note("Start", onStart); }
    void Update() override { Note("Update", onUpdate); }
    void OnDisable() override { Note("OnDisable", onDisable); }
    void OnDestroy() override { Note("OnDestroy", onDestroy); }
    void OnApplicationFocus(bool focus) override { Note(focus ? "Focus(1)" : "Focus(0)", {}); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause(1)" : "Pause(0)", {}); }
    void OnApplicationQuit() override { Note("Quit", {}); }

private:
    void Note(const std::string& hook, const std::function<void()>& extra) {
        journal.push_back(label + "." + hook);
        if (extra) extra();
    }
    Journal& journal;
    std::string label;
};

// A runtime for one test: preferences in memory, fixed seed.
inline Engine::RuntimeOptions TestOptions() {
    Engine::RuntimeOptions options;
    options.seed = 7;
    return options;
}

}  // namespace EngineTests
