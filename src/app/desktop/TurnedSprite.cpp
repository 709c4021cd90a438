/*
 * Turns a node's Euler z into a clockwise screen angle, and draws a sprite at such an angle by
 * working out its four turned corners and handing the painter two textured triangles.
 */
#include "app/desktop/TurnedSprite.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "app/desktop/Painter.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace Desktop {

float ScreenTurn(const Engine::Node& node) {
    const float z = node.Rotation().ToEuler().z;
    // Zero stays 0 instead of becoming 360; a z of 90 gives 270 clockwise.
    return z == 0 ? 0.0f : 360.0f - z;
}

void DrawTurnedSprite(Painter& painter, const Engine::Sprite& sprite, Engine::Vec2 centre, Engine::Vec2 size,
                      float degrees, Engine::Color tint) {
    if (tint.a <= 0 || size.x <= 0 || size.y <= 0) return;
    const float radians = degrees * std::numbers::pi_v<float> / 180;
    // Output pixels grow downwards: "up" on screen is -y.
    const Engine::Vec2 up{std::sin(radians) * size.y / 2, -std::cos(radians) * size.y / 2};
    const Engine::Vec2 right{std::cos(radians) * size.x / 2, std::sin(radians) * size.x / 2};
    // At 90 degrees `up` is (size.y / 2, 0) and `right` is (0, size.x / 2), so the picture's top
    // left corner lands right of and above the centre.
    const Engine::Vec2 topLeft = centre - right + up;
    const Engine::Vec2 topRight = centre + right + up;
    const Engine::Vec2 bottomRight = centre + right - up;
    const Engine::Vec2 bottomLeft = centre - right - up;
    const std::vector<PaintVertex> quad{
        {topLeft.x, topLeft.y, tint, 0, 0},         {topRight.x, topRight.y, tint, 1, 0},
        {bottomRight.x, bottomRight.y, tint, 1, 1}, {topLeft.x, topLeft.y, tint, 0, 0},
        {bottomRight.x, bottomRight.y, tint, 1, 1}, {bottomLeft.x, bottomLeft.y, tint, 0, 1},
    };
    painter.Triangles(quad, &sprite);
}

}  // namespace Desktop
