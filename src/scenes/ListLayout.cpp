/*
 * Places the active children by a row count of their own, so hidden or destroyed ones leave no
 * gap.
 */
#include "scenes/ListLayout.h"

#include "engine/Node.h"

namespace Scenes {

void ListLayout::Arrange() {
    Engine::Node& list = *GetNode();
    int row = 0;
    for (int i = 0; i < list.ChildCount(); ++i) {
        Engine::Node* child = list.Child(i);
        Engine::RectTransform* rect = child->GetRect();
        if (!child->ActiveSelf() || child->IsDestroyed() || !rect) continue;
        rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
        // With top 300, spacing 160 and the second child hidden, the first and third land at 300
        // and 140.
        rect->anchoredPosition = {0, top - spacing * static_cast<float>(row++)};
    }
}

}  // namespace Scenes
