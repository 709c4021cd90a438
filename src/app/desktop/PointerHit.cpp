/*
 * Finds the topmost touch-catching node under a point, then climbs from it to the control that
 * should answer.
 */
#include "app/desktop/PointerHit.h"

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Runtime.h"

namespace Desktop {
namespace {

// Disabled components do not count, so a node with nothing else lets the touch through to what
// lies behind.
bool CatchesTouches(const Engine::Node& node) {
    if (auto* image = node.GetComponent<Engine::Image>(); image && image->Enabled() && image->raycastTarget)
        return true;
    if (auto* button = node.GetComponent<Engine::Button>(); button && button->Enabled()) return true;
    if (auto* field = node.GetComponent<Engine::InputField>(); field && field->Enabled()) return true;
    return false;
}

}  // namespace

PointerTarget HitTest(const Engine::Runtime& runtime, Engine::Vec2 canvasPoint) {
    Engine::Node* top = nullptr;
    // Drawing order is tree order, so the last catcher visited lies on top.
    runtime.ForEachNode([&](Engine::Node& node) {
        // Each later match replaces the earlier one.
        if (node.GetRect() && CatchesTouches(node) && node.ScreenRect().Contains(canvasPoint)) top = &node;
    });
    PointerTarget target;
    target.node = top;
    for (Engine::Node* n = top; n; n = n->Parent()) {
        if (auto* button = n->GetComponent<Engine::Button>(); button && button->Enabled()) {
            if (button->CanClick()) target.button = button;
            // Returns even when the button cannot be clicked, so the touch does not pass on to a
            // control further up.
            return target;
        }
        if (auto* field = n->GetComponent<Engine::InputField>(); field && field->Enabled()) {
            if (field->interactable) target.field = field;
            return target;
        }
    }
    return target;
}

}  // namespace Desktop
