#pragma once
// A clickable control. Its click listeners carry the name of the operation each is bound to,
// so the driver can press "the button bound to GuestLogin".
#include "Component.h"
#include "NamedEvent.h"

namespace Engine {

class Button : public Component {
public:
    bool interactable = true;
    NamedEvent<> onClick;

    // Runs the listeners when the button is interactable, enabled and on an active node;
    // returns whether it did.
    bool Click() {
        if (!CanClick()) return false;
        onClick.Invoke();
        return true;
    }
    bool CanClick() const { return interactable && IsActiveAndEnabled(); }
};

}  // namespace Engine
