/*
 * Turns one aspect of a node on or off from conditions on the game root. SetState folds the
 * conditions into one bool, and Apply lets a manual override replace it before writing it to the
 * part that disable selects.
 */
#include "quests/DisableWhen.h"

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Light.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/SpriteRenderer.h"
#include "village/GameRoot.h"

namespace {

template <class T>
T* Cached(T*& cache, const Engine::Node& node) {
    // A component that was not found is not remembered, so it is looked for again on the next
    // call.
    if (!cache) cache = node.GetComponent<T>();
    return cache;
}

}  // namespace

bool DisableWhen::Holds(DisableCondition condition) const {
    // Until the game root has initialised the condition does not hold, which leaves the aspect on
    // in the disabling sense and off in the enabling one.
    if (condition != DisableCondition::QuestSubmissionAQueued) return false;
    const GameRoot* root = GameRoot::instance();
    return root && root->hasInitialized && root->GetSubmissions(intA) > 0;
}

void DisableWhen::SetState() {
    // Starting from true, an empty condition list leaves the aspect on in both senses.
    bool state = true;
    for (const DisableCondition condition : disableConditions)
        state = state && (isEnable ? Holds(condition) : !Holds(condition));
    Apply(state);
}

void DisableWhen::Apply(bool s) {
    isActive = s;
    // Example: with isEnable false, manual enable gives true and manual disable false; with
    // isEnable true the two results swap.
    if (isManuallyEnable) isActive = s = !isEnable;
    if (isManuallyDisable) isActive = s = isEnable;
    Engine::Node& node = *GetNode();
    switch (disable) {
        case Disabler::SpriteRenederer:
            if (auto* sprite = Cached(spriteRenderer, node)) sprite->SetEnabled(s);
            break;
        case Disabler::Image:
            if (auto* picture = Cached(image, node)) picture->SetEnabled(s);
            break;
        case Disabler::Children:
            for (int i = 0; i < node.ChildCount(); ++i) node.Child(i)->SetActive(s);
            break;
        case Disabler::Button:
            if (auto* picture = Cached(image, node)) picture->raycastTarget = s;
            if (auto* control = Cached(button, node)) control->interactable = s;
            break;
        case Disabler::Light:
            if (auto* lamp = Cached(light, node)) lamp->SetEnabled(s);
            break;
        case Disabler::ChildIndexA:
            if (intA < 0 || intA >= node.ChildCount()) {
                GetRuntime().GetLog().Error("ERROR");
                break;
            }
            node.Child(intA)->SetActive(s);
            break;
    }
}
