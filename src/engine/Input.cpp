/*
 * Keeps keyboard and mouse state of two kinds: what is held, which lasts until release, and what
 * changed, which lasts until EndFrame. Events must be fed in before the code that reads them, and
 * EndFrame called after it, or the edges are lost. One table serves the key name lookups in both
 * directions.
 */
#include "Input.h"

#include <array>
#include <utility>

namespace Engine {

namespace {

using Entry = std::pair<KeyCode, const char*>;

// Keep the count equal to the entries: too many do not compile, while too few leave null names
// that the comparison in KeyCodeFromName must not meet.
constexpr std::array<Entry, 42> KeyNames{{
    {KeyCode::None, "None"},
    {KeyCode::BackQuote, "BackQuote"},
    {KeyCode::Return, "Return"},
    {KeyCode::Escape, "Escape"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Keypad0, "Keypad0"},
    {KeyCode::Keypad1, "Keypad1"},
    {KeyCode::Keypad2, "Keypad2"},
    {KeyCode::Keypad3, "Keypad3"},
    {KeyCode::Keypad4, "Keypad4"},
    {KeyCode::Keypad5, "Keypad5"},
    {KeyCode::Keypad6, "Keypad6"},
    {KeyCode::Keypad7, "Keypad7"},
    {KeyCode::Keypad8, "Keypad8"},
    {KeyCode::Keypad9, "Keypad9"},
    {KeyCode::A, "A"},
    {KeyCode::B, "B"},
    {KeyCode::C, "C"},
    {KeyCode::D, "D"},
    {KeyCode::E, "E"},
    {KeyCode::F, "F"},
    {KeyCode::G, "G"},
    {KeyCode::H, "H"},
    {KeyCode::I, "I"},
    {KeyCode::J, "J"},
    {KeyCode::K, "K"},
    {KeyCode::L, "L"},
    {KeyCode::M, "M"},
    {KeyCode::N, "N"},
    {KeyCode::O, "O"},
    {KeyCode::P, "P"},
    {KeyCode::Q, "Q"},
    {KeyCode::R, "R"},
    {KeyCode::S, "S"},
    {KeyCode::T, "T"},
    {KeyCode::U, "U"},
    {KeyCode::V, "V"},
    {KeyCode::W, "W"},
    {KeyCode::X, "X"},
    {KeyCode::Y, "Y"},
    {KeyCode::Z, "Z"},
}};

bool ValidButton(int button) { return button >= 0 && button < 3; }

}  // namespace

// Matches exactly, case included: "tab" gives None, just as "None" does.
KeyCode KeyCodeFromName(const std::string& name) {
    for (const auto& [key, text] : KeyNames)
        if (name == text) return key;
    return KeyCode::None;
}

std::string KeyCodeName(KeyCode key) {
    // A key absent from the table also reads as "None", so its name does not lead back to it.
    for (const auto& [code, text] : KeyNames)
        if (code == key) return text;
    return "None";
}

bool Input::GetKey(KeyCode key) const { return held.contains(key); }
bool Input::GetKeyDown(KeyCode key) const { return downThisFrame.contains(key); }
bool Input::GetKeyUp(KeyCode key) const { return upThisFrame.contains(key); }

// The range check comes first and guards the array: button 3 or -1 reads as not pressed.
bool Input::GetMouseButton(int button) const { return ValidButton(button) && mouseHeld[button]; }
bool Input::GetMouseButtonDown(int button) const { return ValidButton(button) && mouseDown[button]; }
bool Input::GetMouseButtonUp(int button) const { return ValidButton(button) && mouseUp[button]; }
Vec2f Input::MousePosition() const { return mouse; }
float Input::ScrollDelta() const { return scroll; }

void Input::PressKey(KeyCode key) {
    if (key == KeyCode::None) return;
    // Auto-repeat of a held key is no new edge.
    if (held.insert(key).second) downThisFrame.insert(key);
}

void Input::ReleaseKey(KeyCode key) {
    // Releasing a key that is not held leaves no edge. Pressed and released within one frame, a
    // key shows both edges though GetKey is already false.
    if (held.erase(key) > 0) upThisFrame.insert(key);
}

void Input::SetMouseButton(int button, bool down) {
    // Repeating the current state is no edge either.
    if (!ValidButton(button) || mouseHeld[button] == down) return;
    mouseHeld[button] = down;
    (down ? mouseDown : mouseUp)[button] = true;
}

void Input::SetMousePosition(Vec2f position) { mouse = position; }
// Adds up over the frame: 1 and then 2 read as 3.
void Input::AddScroll(float delta) { scroll += delta; }

// Held keys, held buttons and the mouse position carry over into the next frame.
void Input::EndFrame() {
    downThisFrame.clear();
    upThisFrame.clear();
    for (int i = 0; i < 3; ++i) mouseDown[i] = mouseUp[i] = false;
    scroll = 0;
}

}  // namespace Engine
