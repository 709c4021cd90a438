#pragma once
// The scene's one low-energy panel: the first child of this behaviour's node. The panel's
// own controls hide it again.
#include "engine/Behaviour.h"
#include "engine/Handles.h"

class LowEnergyWatcher : public Engine::Behaviour {
public:
    // The one made last; null once it is gone.
    static LowEnergyWatcher* instance() { return _instance.Get(); }

    void ActivatePanel();

protected:
    void Awake() override { _instance = this; }

private:
    static inline Engine::ComponentRef<LowEnergyWatcher> _instance;
};
