#include "framework/Timer.h"

#include <algorithm>

#include "engine/Runtime.h"

bool Timer::countDown() {
    // Outside a running engine no time passes.
    const Engine::Runtime* runtime = Engine::Runtime::CurrentOrNull();
    const float frameTime = runtime ? runtime->GetTime().deltaTime : 0.0f;
    timeLeft = std::max(timeLeft - frameTime, 0.0f);
    return timeLeft <= 0;
}
