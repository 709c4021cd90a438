/*
 * Sets the animator trigger on its own node, or logs an error with the node's path when there is
 * no Animator.
 */
#include "quests/MenuScript.h"

#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"

void MenuScript::SetTrigger() {
    if (auto* animator = GetNode()->GetComponent<Engine::Animator>()) {
        animator->SetTrigger(Trigger);
    } else {
        GetRuntime().GetLog().Error("MenuScript: no animation controller on " + GetNode()->Path());
    }
}
