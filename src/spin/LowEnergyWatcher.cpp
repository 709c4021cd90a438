#include "spin/LowEnergyWatcher.h"

#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Log.h"

void LowEnergyWatcher::ActivatePanel() {
    if (Engine::Node* panel = GetNode()->Child(0)) {
        panel->SetActive(true);
    } else {
        GetRuntime().GetLog().Error("LowEnergyWatcher: its node has no child to show as the low-energy panel");
    }
}
