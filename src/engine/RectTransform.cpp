/*
 * Moves one corner by changing size and anchored position together, and works out where a pivot
 * lands in its parent.
 */
#include "RectTransform.h"

namespace Engine {

void RectTransform::SetOffsetMin(Vec2 value) {
    // Taken before sizeDelta changes, since OffsetMin() reads it.
    Vec2 shift = value - OffsetMin();
    sizeDelta = sizeDelta - shift;
    // With width 100, pivot 0.5 and position 0, moving the left edge from -50 to -30 gives width
    // 80 and position 10; the right edge stays at 50.
    anchoredPosition = anchoredPosition + Vec2{shift.x * (1 - pivot.x), shift.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMax(Vec2 value) {
    Vec2 shift = value - OffsetMax();
    sizeDelta = sizeDelta + shift;
    anchoredPosition = anchoredPosition + Vec2{shift.x * pivot.x, shift.y * pivot.y};
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

Vec2 RectTransform::PivotInParent(Vec2 parentSize, Vec2 parentPivot) const {
    // Reference point: the pivot placed between the anchors, measured from the parent's pivot.
    Vec2 reference{(anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x - parentPivot.x) * parentSize.x,
                   (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y - parentPivot.y) * parentSize.y};
    return reference + anchoredPosition;
}

}  // namespace Engine
