#pragma once
// Game time as the frame loop keeps it. Scaled values stop while timeScale is 0.
#include <cstdint>

namespace Engine {

struct Time {
    float deltaTime = 0;          // scaled seconds of the current frame
    float unscaledDeltaTime = 0;  // seconds the frame was stepped with
    float timeScale = 1;
    double time = 0;  // scaled seconds since the runtime was created
    double unscaledTime = 0;
    int64_t frameCount = 0;  // frames stepped so far; the current frame's number inside Step
};

}  // namespace Engine
