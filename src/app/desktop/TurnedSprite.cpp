#include "app/desktop/TurnedSprite.h"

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
    // A copy turned by the renderer: smooth, and on SDL's software renderer a single pass.
    painter.DrawSprite(sprite, {centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y}, tint, 1, false, false,
                       degrees);
}

}  // namespace Desktop
