/*
 * Each builder creates a child under `parent`, gives it a rect, adds its components and returns a
 * reference to what it made, so callers can nest further nodes. UiNode and UiFill are the two ways
 * a rect is set up, centred or stretched, and the other builders stand on one of them. Closing
 * runs through a ClosableWindow on the window's node, which holds the `close` callback. Clicks and
 * ended edits are bound as named listeners.
 */
#include "scenes/UiKit.h"

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "scenes/ClosableWindow.h"

namespace Scenes {

// Both anchors and the pivot sit at the middle, so `size` is the rect's own size and `centre` the
// offset between the two centres, whatever the parent's size.
Engine::Node& UiNode(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size) {
    Engine::Node& node = *parent.CreateChild(std::move(name));
    Engine::RectTransform& rect = node.AddRect();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 0.5f};
    rect.sizeDelta = size;
    rect.anchoredPosition = centre;
    return node;
}

Engine::Node& UiFill(Engine::Node& parent, std::string name) {
    Engine::Node& node = *parent.CreateChild(std::move(name));
    node.AddRect().Stretch();
    return node;
}

Engine::Node& UiPanel(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size,
                      Engine::Color color) {
    Engine::Node& node = UiNode(parent, std::move(name), centre, size);
    node.AddComponent<Engine::Image>()->color = color;
    return node;
}

Engine::Node& UiText(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size, std::string text,
                     int fontSize, Engine::Color color) {
    Engine::Node& node = UiNode(parent, std::move(name), centre, size);
    auto* label = node.AddComponent<Engine::Text>();
    label->text = std::move(text);
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = Engine::TextAlignment::MiddleCenter;
    return node;
}

// Reuses UiText and then overrides the centring it set. The lookup relies on UiText having put a
// Text on this same node.
Engine::Node& UiLeftText(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size,
                         std::string text, int fontSize, Engine::Color color) {
    Engine::Node& node = UiText(parent, std::move(name), centre, size, std::move(text), fontSize, color);
    node.GetComponent<Engine::Text>()->alignment = Engine::TextAlignment::MiddleLeft;
    return node;
}

Engine::Node& UiIcon(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size,
                     const std::string& spritePath) {
    Engine::Node& node = UiNode(parent, std::move(name), centre, size);
    auto* image = node.AddComponent<Engine::Image>();
    image->sprite = node.GetRuntime().LoadSprite(spritePath);
    // The picture takes no pointer hits, so an icon laid over a button leaves the press to the
    // button.
    image->raycastTarget = false;
    return node;
}

// The backdrop is created here as the window's first child, so a card added afterwards lies over
// it and takes the presses inside its own area.
Engine::Node& UiWindow(Engine::Node& parent, std::string name, std::function<void()> close) {
    Engine::Node& window = UiFill(parent, std::move(name));
    auto* closable = window.AddComponent<ClosableWindow>();
    closable->close = std::move(close);
    Engine::Node& backdrop = UiFill(window, "Backdrop");
    backdrop.AddComponent<Engine::Image>()->color = Backdrop;
    // The listener goes through the component and not through a copy of `close`, which was moved
    // away above. It holds a bare pointer, so the ClosableWindow must stay on the window as long
    // as the backdrop can be pressed.
    backdrop.AddComponent<Engine::Button>()->onClick.AddListener("CloseOnBackdrop", [closable] { closable->Close(); });
    return window;
}

// For windows built without UiWindow, which already adds a ClosableWindow of its own.
void CloseOnEscape(Engine::Node& window, std::function<void()> close) {
    window.AddComponent<ClosableWindow>()->close = std::move(close);
}

// Image, Text and Button share one node, so the coloured area, the label's rect and the clickable
// area are the same.
Engine::Button& UiButton(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size,
                         Engine::Color color, std::string label, std::string operation, std::function<void()> handler) {
    Engine::Node& node = UiPanel(parent, std::move(name), centre, size, color);
    auto* text = node.AddComponent<Engine::Text>();
    text->text = std::move(label);
    // Large enough to read in a small window; a long label shrinks to its button.
    text->fontSize = 38;
    text->color = Engine::Color::White();
    text->alignment = Engine::TextAlignment::MiddleCenter;
    auto* button = node.AddComponent<Engine::Button>();
    button->onClick.AddListener(std::move(operation), std::move(handler));
    return *button;
}

Engine::InputField& UiInput(Engine::Node& parent, std::string name, Engine::Vec2 centre, float width,
                            const std::string& placeholder, Engine::InputContentType type, std::string operation,
                            std::function<void(const std::string&)> onEnd) {
    Engine::Node& node = UiPanel(parent, std::move(name), centre, {width, 100}, Engine::Color::White());
    // Narrower than the field by 50, which leaves 25 free at each end: a field 600 wide gets a
    // placeholder of 550.
    UiText(node, "Placeholder", {0, 0}, {width - 50, 90}, placeholder, 32, Muted)
        .GetComponent<Engine::Text>()
        ->alignment = Engine::TextAlignment::MiddleLeft;
    auto* field = node.AddComponent<Engine::InputField>();
    field->contentType = type;
    field->characterLimit = 254;
    // Calling an empty std::function throws, so a missing `onEnd` becomes a function that does
    // nothing and `operation` is still bound.
    if (!onEnd) onEnd = [](const std::string&) {};
    field->onEndEdit.AddListener(std::move(operation), std::move(onEnd));
    return *field;
}

}  // namespace Scenes
