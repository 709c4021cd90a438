#pragma once
// Turns SDL events into what the game sees: pointer presses on the topmost control (a click
// when the press ends on the control it began on), typing into the focused input field,
// keys, pointer position, buttons and wheel for the engine's Input, and window focus,
// minimise and close as the application's notifications, and a picture file dropped on the
// window as the camera's picture.
//
// While an input field has the focus the keyboard belongs to it: keys do not reach Input,
// so typing an address cannot set off the game's key commands. Return submits the field,
// Escape puts back the text it had when it took the focus, both end the editing; Tab moves
// to the next field, a press elsewhere leaves the field. A field that asks for the keyboard
// (InputField::ActivateInputField) gets it after the frame, its text all selected: the first
// character typed replaces it, Backspace clears it, a click in the field keeps it.
//
// A press that lands on a control or a window belongs to the canvas: the game's Input does
// not see that button held, so dragging on a window does not pan the world behind it.
#include <string>

#include "app/desktop/Viewport.h"
#include "engine/Button.h"
#include "engine/InputField.h"

union SDL_Event;

namespace Engine {
class Runtime;
}

namespace Desktop {

class InputRouter {
public:
    explicit InputRouter(Engine::Runtime& runtime) : runtime(runtime) {}

    // The mapping from window coordinates to the canvas; set whenever the window's size changes.
    void SetViewport(const Viewport& value) { viewport = value; }
    void Handle(const SDL_Event& event);
    // Drops the focus of a field that was hidden or disabled meanwhile.
    void AfterFrame();

    // The pointer at a canvas point (origin bottom left), as the window's events and the
    // driver's pointer commands report it.
    void PointerMove(Engine::Vec2 canvas);
    void PointerButton(bool down, Engine::Vec2 canvas);
    // The press ends where it is without a click (a touch the system took back, a pinch).
    void PointerCancel(Engine::Vec2 canvas);
    // The focused field's whole text, as an on-screen keyboard edits it (what the field does
    // not accept is left out).
    void SetFocusedText(const std::string& utf8);

    Engine::InputField* Focused() const { return focused.Get(); }
    Engine::Button* Pressed() const { return pressed.Get(); }
    bool CloseRequested() const { return closeRequested; }
    // The focused field's whole text is selected.
    bool AllSelected() const { return selectedAll && Focused(); }
    void Focus(Engine::InputField* field);

private:
    void PointerDown(Engine::Vec2 canvas);
    void PointerUp(Engine::Vec2 canvas);
    void FieldKey(int sdlKey);
    void TakeActivationRequests();
    void Type(const char* utf8);
    void FocusNext();
    void EndEditing();
    void ReleaseAllKeys();
    void DropFile(const char* file);

    Engine::Runtime& runtime;
    Viewport viewport;
    Engine::ComponentRef<Engine::InputField> focused;
    Engine::ComponentRef<Engine::Button> pressed;
    std::string textAtFocus;  // what Escape puts back
    bool selectedAll = false;
    bool pressOnCanvas = false;  // the primary button went down on a control or window
    bool typing = false;         // SDL text input is on
    bool minimised = false;
    bool closeRequested = false;
};

}  // namespace Desktop
