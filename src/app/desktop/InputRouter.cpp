/*
 * Turns SDL events into the game's input and into edits of the one text field in use. Handle sorts
 * the events: a left press is hit-tested first and kept from the game's Input when it lands on a
 * canvas node, and keys go to the focused field if there is one, else to the game. The viewport
 * must be set before pointer events arrive, since it maps window points to canvas points. Focus,
 * the typing flag and the select-all flag change together as fields are entered and left.
 * AfterFrame belongs after each frame, to take up fields that ask for focus and let go of one that
 * can no longer be edited.
 */
#include "app/desktop/InputRouter.h"

#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/desktop/PointerHit.h"
#include "common/Utf8.h"
#include "engine/Button.h"
#include "engine/Input.h"
#include "engine/InputField.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/WebCamera.h"

namespace Desktop {
namespace {

Engine::KeyCode KeyOf(SDL_Keycode key) {
    using Engine::KeyCode;
    // Counts on the letters being consecutive in both enums: SDLK_c is 2 past SDLK_a and becomes A
    // + 2.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    // SDL places keypad 0 after keypad 9, so it is outside this run and has its own case below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (key - SDLK_KP_1));
    switch (key) {
        case SDLK_BACKQUOTE:
            return KeyCode::BackQuote;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_KP_0:
            return KeyCode::Keypad0;
        default:
            return KeyCode::None;
    }
}

// SDL numbers the middle button before the right one; here right is 1 and middle is 2, so the
// values cannot simply be shifted.
int MouseButtonOf(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// What a field of that content type accepts.
bool Accepts(Engine::InputContentType type, char c) {
    // Judges single bytes of UTF-8. The bytes of a longer character match no digit or sign, so
    // number fields drop it whole, while the other types let all its bytes through.
    switch (type) {
        case Engine::InputContentType::IntegerNumber:
            return (c >= '0' && c <= '9') || c == '-';
        case Engine::InputContentType::DecimalNumber:
            return (c >= '0' && c <= '9') || c == '-' || c == '.';
        case Engine::InputContentType::EmailAddress:
            return c != ' ';
        default:
            return true;
    }
}

}  // namespace

void InputRouter::Handle(const SDL_Event& event) {
    Engine::Input& input = runtime.GetInput();
    switch (event.type) {
        case SDL_MOUSEMOTION:
            PointerMove(viewport.ToCanvas({static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)}));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const auto at = viewport.ToCanvas({static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            const int button = MouseButtonOf(event.button.button);
            // Only the left button works the controls. The others go straight to the game's Input,
            // even over a canvas node.
            if (button == 0) {
                PointerButton(down, at);
            } else {
                input.SetMousePosition({at.x, at.y});
                input.SetMouseButton(button, down);
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            float delta = event.wheel.preciseY;
            // A flipped wheel reports the opposite sign, so negating it gives the game one
            // direction on every setup.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
            input.AddScroll(delta);
            break;
        }
        case SDL_TEXTINPUT:
            Type(event.text.text);
            break;
        case SDL_KEYDOWN:
            // A focused field also gets repeats, so holding Backspace keeps deleting. The game
            // sees just the first press of a held key.
            if (Focused()) {
                FieldKey(event.key.keysym.sym);
            } else if (!event.key.repeat) {
                input.PressKey(KeyOf(event.key.keysym.sym));
            }
            break;
        case SDL_KEYUP:
            // Releases reach the game even while a field is focused; otherwise a key held down
            // when the field took focus would stay pressed.
            input.ReleaseKey(KeyOf(event.key.keysym.sym));
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    runtime.NotifyFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Key releases go to another window once focus is lost, so keys held at that
                    // moment are let go here.
                    ReleaseAllKeys();
                    runtime.NotifyFocus(false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    // The flag pairs the calls: one pause per minimising, and a resume only after
                    // a pause. Maximising a window that was not minimised sends nothing.
                    if (!minimised) runtime.NotifyPause(true);
                    minimised = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    if (minimised) runtime.NotifyPause(false);
                    minimised = false;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    closeRequested = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_QUIT:
            closeRequested = true;
            break;
        case SDL_DROPFILE:
            DropFile(event.drop.file);
            // SDL leaves the dropped file's name to the receiver to free, so it must not be used
            // after this.
            SDL_free(event.drop.file);
            break;
        default:
            break;
    }
}

void InputRouter::DropFile(const char* file) {
    if (!file) return;
    // A picture dropped on the window is the camera's picture from now on: the player's meal
    // photo where the machine has no camera.
    Engine::WebCamera& camera = runtime.GetWebCamera();
    if (camera.UseDroppedPicture(std::filesystem::path(file))) {
        runtime.GetLog().Info(std::string("the dropped picture ") + file + " is the camera's picture now");
    } else {
        runtime.GetLog().Warning(camera.LastError());
    }
}

void InputRouter::PointerMove(Engine::Vec2 canvas) { runtime.GetInput().SetMousePosition({canvas.x, canvas.y}); }

void InputRouter::PointerButton(bool down, Engine::Vec2 canvas) {
    Engine::Input& input = runtime.GetInput();
    input.SetMousePosition({canvas.x, canvas.y});
    if (down) {
        // Must run before the check below, because it decides pressOnCanvas for this press.
        PointerDown(canvas);
        if (!pressOnCanvas) input.SetMouseButton(0, true);
    } else {
        // The place of the press, not of the release, decides who hears the release. A drag that
        // starts in the world and ends over a button still releases the mouse button for the game.
        if (!pressOnCanvas) input.SetMouseButton(0, false);
        pressOnCanvas = false;
        PointerUp(canvas);
    }
}

// Ends a press as a release would for the game, but forgets the pressed button without a click.
void InputRouter::PointerCancel(Engine::Vec2 canvas) {
    Engine::Input& input = runtime.GetInput();
    input.SetMousePosition({canvas.x, canvas.y});
    if (!pressOnCanvas) input.SetMouseButton(0, false);
    pressOnCanvas = false;
    pressed = nullptr;
}

void InputRouter::SetFocusedText(const std::string& utf8) {
    Engine::InputField* field = Focused();
    if (!field) return;
    std::string kept;
    for (char c : utf8)
        if (Accepts(field->contentType, c)) kept += c;
    selectedAll = false;
    // Setting the text it already has notifies nobody.
    if (kept != field->GetText()) field->SetTextAndNotify(kept);
}

void InputRouter::PointerDown(Engine::Vec2 canvas) {
    const PointerTarget target = HitTest(runtime, canvas);
    // Any canvas node that is hit keeps the press from the game, even one with neither button nor
    // field.
    pressOnCanvas = target.node != nullptr;
    pressed = target.button;
    selectedAll = false;
    if (target.field) {
        Focus(target.field);
    } else if (Focused()) {
        EndEditing();
    }
}

void InputRouter::PointerUp(Engine::Vec2 canvas) {
    Engine::Button* began = pressed.Get();
    // Cleared before the click, so the button's handlers no longer find it pressed.
    pressed = nullptr;
    if (!began) return;
    // A press that slid off its button, or onto another, is no click.
    if (HitTest(runtime, canvas).button == began) began->Click();
}

void InputRouter::Focus(Engine::InputField* field) {
    Engine::InputField* current = Focused();
    // Pressing the field already in use ends nothing and keeps textAtFocus, so Escape still goes
    // back to the text from when editing began.
    if (current == field) return;
    if (current) current->EndEdit();
    focused = field;
    selectedAll = false;
    textAtFocus = field ? field->GetText() : std::string();
    // SDL's text input is switched only when typing begins or ends; going from one field to
    // another leaves it running.
    if (field && !typing) SDL_StartTextInput();
    if (!field && typing) SDL_StopTextInput();
    typing = field != nullptr;
}

void InputRouter::EndEditing() { Focus(nullptr); }

void InputRouter::Type(const char* utf8) {
    Engine::InputField* field = Focused();
    if (!field || !utf8) return;
    std::string typed;
    for (const char* c = utf8; *c; ++c)
        if (Accepts(field->contentType, *c)) typed += *c;
    // When every byte was refused, the text and its selection stay as they were.
    if (typed.empty()) return;
    // Typing replaces a fully selected text and otherwise adds at the end: "x" typed on "ab" gives
    // "x" or "abx".
    field->SetTextAndNotify(selectedAll ? typed : field->GetText() + typed);
    selectedAll = false;
}

// Needs a focused field; Handle checks for one before calling.
void InputRouter::FieldKey(int sdlKey) {
    Engine::InputField* field = Focused();
    switch (sdlKey) {
        case SDLK_BACKSPACE: {
            std::string text = field->GetText();
            if (selectedAll) {
                text.clear();
            } else {
                // Takes off a whole character, which may be several bytes, so no broken UTF-8 is
                // left behind.
                Common::PopLastUtf8Char(text);
            }
            selectedAll = false;
            field->SetTextAndNotify(text);
            break;
        }
        case SDLK_RETURN:
        case SDLK_KP_ENTER: {
            // Left first, so that the submit's handlers (a sign-in, a window closing) see no
            // field in use; Submit ends the editing itself.
            focused = nullptr;
            if (typing) SDL_StopTextInput();
            typing = false;
            field->Submit();
            // A submit handler may ask for another field. Taking that up now lets text still
            // waiting in the event queue reach it, without waiting for AfterFrame.
            TakeActivationRequests();
            break;
        }
        case SDLK_ESCAPE:
            field->SetTextAndNotify(textAtFocus);
            EndEditing();
            break;
        case SDLK_TAB:
            FocusNext();
            break;
        default:
            break;
    }
}

void InputRouter::FocusNext() {
    std::vector<Engine::InputField*> fields;
    for (Engine::InputField* field : runtime.FindObjectsOfType<Engine::InputField>())
        if (field->IsActiveAndEnabled() && field->interactable) fields.push_back(field);
    Engine::InputField* next = nullptr;
    // Wraps round at the end: with three fields, index 2 leads to (2 + 1) % 3 = 0. If the focused
    // field is not in the list, next stays null and editing ends.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == Focused()) next = fields[(i + 1) % fields.size()];
    if (next == Focused()) next = nullptr;  // the only field: Tab just ends its editing
    Focus(next);
}

void InputRouter::TakeActivationRequests() {
    Engine::InputField* asking = nullptr;
    // TakeActivationRequest stands first so that it is called on every field, also on those that
    // cannot be edited now. If several ask, the last one found wins.
    for (Engine::InputField* field : runtime.FindObjectsOfType<Engine::InputField>())
        if (field->TakeActivationRequest() && field->IsActiveAndEnabled() && field->interactable) asking = field;
    if (!asking) return;
    Focus(asking);
    // Set after Focus, which clears the flag. An empty text has nothing to select.
    selectedAll = !asking->GetText().empty();
}

void InputRouter::AfterFrame() {
    TakeActivationRequests();
    if (!typing) return;
    Engine::InputField* field = Focused();
    // Cleared by hand because Focus(nullptr) returns early when Focused() is already null, which
    // would leave SDL's text input running.
    if (!field || !field->IsActiveAndEnabled() || !field->interactable) {
        focused = nullptr;
        typing = false;
        SDL_StopTextInput();
    }
}

void InputRouter::ReleaseAllKeys() {
    Engine::Input& input = runtime.GetInput();
    // Walks the numeric values from BackQuote to Z, so a key code must lie in that range to be
    // released here.
    for (int k = static_cast<int>(Engine::KeyCode::BackQuote); k <= static_cast<int>(Engine::KeyCode::Z); ++k)
        input.ReleaseKey(static_cast<Engine::KeyCode>(k));
}

}  // namespace Desktop
