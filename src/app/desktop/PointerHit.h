#pragma once
// Which control a pointer at a canvas point reaches. The topmost node under the point that
// catches touches decides: an enabled image that is a raycast target, a button or an input
// field. The control is the first button or input field on that node or above it; a control
// that is not interactable takes the touch and does nothing, as does a plain image.
#include "engine/Math.h"

namespace Engine {
class Button;
class InputField;
class Node;
class Runtime;
}  // namespace Engine

namespace Desktop {

struct PointerTarget {
    Engine::Node* node = nullptr;         // the catching node; null: the touch reaches the world
    Engine::Button* button = nullptr;     // set only when it can be clicked
    Engine::InputField* field = nullptr;  // set only when it is interactable
};

PointerTarget HitTest(const Engine::Runtime& runtime, Engine::Vec2 canvasPoint);

}  // namespace Desktop
