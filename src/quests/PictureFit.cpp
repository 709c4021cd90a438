/*
 * Scales a picture's size to fit inside a box and writes it to the node's rect.
 */
#include "quests/PictureFit.h"

#include <algorithm>

#include "engine/Node.h"

namespace Quests {

void FitPicture(Engine::Node& node, Engine::Vec2 box, int width, int height) {
    Engine::RectTransform* rect = node.GetRect();
    if (!rect || width <= 0 || height <= 0 || box.x <= 0 || box.y <= 0) return;
    // The smaller ratio wins: 400x400 in a 200x100 box gives 0.25, so 100x100.
    const float scale = std::min(box.x / static_cast<float>(width), box.y / static_cast<float>(height));
    rect->sizeDelta = {static_cast<float>(width) * scale, static_cast<float>(height) * scale};
}

}  // namespace Quests
