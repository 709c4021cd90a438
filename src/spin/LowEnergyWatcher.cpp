/*
 * Shows the low-energy panel by activating the first child of this behaviour's node, or logs an
 * error without one.
 */
#include "spin/LowEnergyWatcher.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"

void LowEnergyWatcher::ActivatePanel() {
    if (Engine::Node* panel = GetNode()->Child(0)) {
        panel->SetActive(true);
    } else {
        GetRuntime().GetLog().Error("LowEnergyWatcher: its node has no child to show as the low-energy panel");
    }
}
