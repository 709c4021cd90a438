#pragma once
// Layout of a canvas node inside its parent's rectangle, in canvas units (pixels of the
// 1080 x 1920 reference screen when headless). The stored values are those of the usual
// UI layout model; the offsets are derived from them.
#include "Math.h"

namespace Engine {

struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition;     // the pivot's distance from the anchors' reference point
    Vec2 sizeDelta{100, 100};  // size minus the anchors' span of the parent
    Vec2 pivot{0.5f, 0.5f};
    // A screen canvas lays out in the screen whatever its parent is, as a root canvas does;
    // for a canvas kept under a scene object that has no rect of its own (the game root's).
    bool screenSpace = false;

    // Lower-left corner's distance from the lower-left anchor.
    Vec2 OffsetMin() const { return anchoredPosition - Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y}; }
    // Upper-right corner's distance from the upper-right anchor.
    Vec2 OffsetMax() const { return anchoredPosition + Vec2{sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y)}; }
    // Move one corner, leaving the other where it is.
    void SetOffsetMin(Vec2 value);
    void SetOffsetMax(Vec2 value);
    // Fill the parent: anchors (0, 0)-(1, 1), no offsets.
    void Stretch();

    Vec2 Size(Vec2 parentSize) const {
        return {(anchorMax.x - anchorMin.x) * parentSize.x + sizeDelta.x,
                (anchorMax.y - anchorMin.y) * parentSize.y + sizeDelta.y};
    }
    // The pivot's position relative to the parent's pivot, in the parent's units.
    Vec2 PivotInParent(Vec2 parentSize, Vec2 parentPivot) const;
};

}  // namespace Engine
