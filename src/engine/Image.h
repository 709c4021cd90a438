#pragma once
// A picture on a canvas node; fillAmount cuts it for bars and dials.
#include <cmath>

#include "Component.h"
#include "Math.h"
#include "Sprite.h"

namespace Engine {

class Image : public Component {
public:
    SpritePtr sprite;
    Color color = Color::White();
    bool raycastTarget = true;  // takes pointer hits

    float FillAmount() const { return fillAmount; }
    // Clamped to 0..1; not a number counts as 0.
    void SetFillAmount(float value) { fillAmount = std::isnan(value) ? 0.0f : Clamp01(value); }

private:
    float fillAmount = 1;
};

}  // namespace Engine
