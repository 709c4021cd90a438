/*
 * Plain data with defaults: nothing here lays out or draws the text.
 */
#pragma once
// On-screen text of a canvas node.
#include <string>

#include "Component.h"
#include "Math.h"

namespace Engine {

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Component {
public:
    std::string text;
    int fontSize = 14;
    // 0.196 is about 50 of 255, an opaque dark grey.
    Color color{0.196f, 0.196f, 0.196f, 1};
    TextAlignment alignment = TextAlignment::UpperLeft;
};

}  // namespace Engine
