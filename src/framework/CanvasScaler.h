#pragma once
// A UI root's rule for fitting its layout to the screen: the reference resolution the layout
// was made for, and how far to match the screen's width (0) or height (1).
#include "engine/Component.h"
#include "engine/Math.h"

namespace Lumenkit {

class CanvasScaler : public Engine::Component {
public:
    Engine::Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;
};

}  // namespace Lumenkit
