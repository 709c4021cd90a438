#pragma once
// A light of the village scene; Enabled() is its on/off switch.
#include "Component.h"
#include "Math.h"

namespace Engine {

enum class LightType { Directional, Point, Spot };

class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color = Color::White();
    float intensity = 1;
    float range = 10;
};

}  // namespace Engine
