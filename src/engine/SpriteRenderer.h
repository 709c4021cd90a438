#pragma once
// A sprite drawn in the world at its node.
#include "Component.h"
#include "Math.h"
#include "Sprite.h"

namespace Engine {

class SpriteRenderer : public Component {
public:
    SpritePtr sprite;
    Color color = Color::White();
    bool flipX = false;
    bool flipY = false;
    int sortingOrder = 0;
};

}  // namespace Engine
