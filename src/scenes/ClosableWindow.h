#pragma once
// A window the player can dismiss without its own close button: Escape closes the topmost
// open one (WindowCloser), and a press on its backdrop, outside its card, closes it too
// (UiWindow in UiKit builds both).
#include <functional>

#include "engine/Behaviour.h"
#include "engine/Component.h"

namespace Scenes {

class ClosableWindow : public Engine::Component {
public:
    // What closing does; unset: the window's node is hidden.
    std::function<void()> close;

    void Close();
};

// On Escape, closes the open ClosableWindow drawn on top of the others. One is enough for
// every scene: it sits on the game root's canvas, which outlives scene loads.
class WindowCloser : public Engine::Behaviour {
public:
    // The open window Escape would close now, or none.
    ClosableWindow* Topmost() const;

protected:
    void Update() override;
};

}  // namespace Scenes
