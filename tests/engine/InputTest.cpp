/*
 * Checks how Input turns raw key, button, pointer and scroll events into per-frame state. Events
 * change the held state at once and raise down or up edges, which stay visible until EndFrame
 * clears them. The last test checks that key names and key codes map onto each other.
 */
#include "engine/Input.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

// The expected answers for one key: held is the lasting state, down and up are the edges of the
// current frame.
struct KeyState {
    bool held, down, up;
};

// Compares all three answers together, so a stray edge is noticed even where a test is about the
// held state.
void ExpectKey(const Input& input, KeyCode key, KeyState expected) {
    EXPECT_EQ(input.GetKey(key), expected.held);
    EXPECT_EQ(input.GetKeyDown(key), expected.down);
    EXPECT_EQ(input.GetKeyUp(key), expected.up);
}

TEST(InputTest, KeyEdgesLastOneFrame) {
    Input input;
    input.PressKey(KeyCode::BackQuote);
    ExpectKey(input, KeyCode::BackQuote, {true, true, false});
    input.EndFrame();
    ExpectKey(input, KeyCode::BackQuote, {true, false, false});
    input.PressKey(KeyCode::BackQuote);  // auto-repeat while held
    ExpectKey(input, KeyCode::BackQuote, {true, false, false});
    input.ReleaseKey(KeyCode::BackQuote);
    ExpectKey(input, KeyCode::BackQuote, {false, false, true});
    input.EndFrame();
    ExpectKey(input, KeyCode::BackQuote, {false, false, false});
    input.ReleaseKey(KeyCode::BackQuote);  // not held: no edge
    ExpectKey(input, KeyCode::BackQuote, {false, false, false});
    ExpectKey(input, KeyCode::Keypad6, {false, false, false});
}

// A press and release within one frame leave the key not held, yet both edges must remain or the
// tap would be lost.
TEST(InputTest, TapBetweenFramesIsSeenAsDownAndUp) {
    Input input;
    input.PressKey(KeyCode::Keypad5);
    input.ReleaseKey(KeyCode::Keypad5);
    ExpectKey(input, KeyCode::Keypad5, {false, true, true});
    input.EndFrame();
    ExpectKey(input, KeyCode::Keypad5, {false, false, false});
}

TEST(InputTest, MouseButtonsPositionAndScroll) {
    Input input;
    input.SetMouseButton(0, true);
    input.SetMousePosition({12.5f, 300});
    input.AddScroll(1);
    // Scroll adds up within a frame: 1 - 0.25 = 0.75. EndFrame resets it, while the pointer
    // position and the held button carry over.
    input.AddScroll(-0.25f);
    EXPECT_TRUE(input.GetMouseButton(0));
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_FALSE(input.GetMouseButton(1));
    EXPECT_FLOAT_EQ(input.ScrollDelta(), 0.75f);
    input.EndFrame();
    EXPECT_TRUE(input.GetMouseButton(0));
    EXPECT_FALSE(input.GetMouseButtonDown(0));
    EXPECT_FLOAT_EQ(input.ScrollDelta(), 0);
    EXPECT_FLOAT_EQ(input.MousePosition().x, 12.5f);
    EXPECT_FLOAT_EQ(input.MousePosition().y, 300);
    input.SetMouseButton(0, false);
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    // Out-of-range buttons are ignored, not out-of-bounds.
    input.SetMouseButton(3, true);
    input.SetMouseButton(-1, true);
    EXPECT_FALSE(input.GetMouseButton(3));
    EXPECT_FALSE(input.GetMouseButtonDown(-1));
}

TEST(InputTest, KeyNamesRoundTrip) {
    const std::pair<const char*, KeyCode> names[] = {
        {"BackQuote", KeyCode::BackQuote},
        {"Return", KeyCode::Return},
        {"Escape", KeyCode::Escape},
        {"Tab", KeyCode::Tab},
        {"Backspace", KeyCode::Backspace},
        {"Keypad0", KeyCode::Keypad0},
        {"Keypad9", KeyCode::Keypad9},
        {"A", KeyCode::A},
        {"L", KeyCode::L},
        {"Z", KeyCode::Z},
    };
    for (const auto& [name, key] : names) {
        EXPECT_EQ(KeyCodeFromName(name), key) << name;
        EXPECT_EQ(KeyCodeName(key), name);
    }
    // Walks the enum by number, so it relies on None coming first and Z last without gaps; a key
    // placed after Z would not be covered.
    for (int k = static_cast<int>(KeyCode::None); k <= static_cast<int>(KeyCode::Z); ++k) {
        auto key = static_cast<KeyCode>(k);
        EXPECT_EQ(KeyCodeFromName(KeyCodeName(key)), key) << KeyCodeName(key);
    }
    // Matching is exact and case-sensitive; whatever is not a key name, the empty string included,
    // gives None.
    for (const char* unknown : {"", "a", "keypad1", "Keypad10", "F1"})
        EXPECT_EQ(KeyCodeFromName(unknown), KeyCode::None);
}

}  // namespace
}  // namespace Engine
