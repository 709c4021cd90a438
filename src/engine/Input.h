#pragma once
// Keyboard keys, pointer and scroll as the game reads them once per frame. Frame thread only.
// A key pressed and released between two frames reads as down and up in that frame, not held.
#include <set>
#include <string>

namespace Engine {

enum class KeyCode {
    None,
    BackQuote,
    Return,
    Escape,
    Tab,
    Backspace,
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
};

// "BackQuote", "Keypad3", "Q" … ; KeyCode::None for an unknown name.
KeyCode KeyCodeFromName(const std::string& name);
std::string KeyCodeName(KeyCode key);

struct Vec2f {
    float x = 0;
    float y = 0;
};

class Input {
public:
    bool GetKey(KeyCode key) const;      // held this frame
    bool GetKeyDown(KeyCode key) const;  // went down this frame
    bool GetKeyUp(KeyCode key) const;

    // Buttons 0 (left), 1 (right), 2 (middle); others read as up.
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    Vec2f MousePosition() const;  // screen pixels, origin bottom left
    float ScrollDelta() const;    // wheel movement this frame

    // Fed by the front end or the driver between frames.
    void PressKey(KeyCode key);
    void ReleaseKey(KeyCode key);
    void SetMouseButton(int button, bool down);
    void SetMousePosition(Vec2f position);
    void AddScroll(float delta);
    // Called by the frame loop after Update: this frame's edges become history.
    void EndFrame();

private:
    std::set<KeyCode> held, downThisFrame, upThisFrame;
    bool mouseHeld[3] = {false, false, false};
    bool mouseDown[3] = {false, false, false};
    bool mouseUp[3] = {false, false, false};
    Vec2f mouse;
    float scroll = 0;
};

}  // namespace Engine
