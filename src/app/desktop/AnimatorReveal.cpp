/*
 * Remembers when each animator entered state 1 and turns the time since then into a scale and an
 * alpha for the renderers.
 */
#include "app/desktop/AnimatorReveal.h"

#include <algorithm>
#include <set>

#include "engine/Animator.h"
#include "engine/Runtime.h"

namespace Desktop {

void AnimatorReveal::Observe(const Engine::Runtime& runtime) {
    const double now = runtime.GetTime().unscaledTime;
    std::set<uint64_t> appearing;
    for (Engine::Animator* animator : runtime.FindObjectsOfType<Engine::Animator>()) {
        if (!animator->Enabled() || animator->GetInteger("state") != 1) continue;
        appearing.insert(animator->CreationId());
        // try_emplace leaves an existing entry alone, so the first frame's time is kept while the
        // state stays 1.
        started.try_emplace(animator->CreationId(), now);
    }
    // An animator that was disabled, destroyed or left state 1 is dropped, so its next appearance
    // starts afresh.
    std::erase_if(started, [&](const auto& entry) { return !appearing.contains(entry.first); });
}

// `now` must come from the clock Observe reads, unscaledTime.
RevealLook AnimatorReveal::LookOf(const Engine::Animator& animator, double now) const {
    auto found = started.find(animator.CreationId());
    if (found == started.end()) return {};
    return At(static_cast<float>(now - found->second));
}

RevealLook AnimatorReveal::At(float elapsed) {
    const float t = std::clamp(elapsed / Seconds, 0.0f, 1.0f);
    // Ease out with a little overshoot ("back" easing), from 0.5 to 1.
    constexpr float overshoot = 1.70158f;
    const float u = t - 1;
    // At t = 0, u is -1 and this gives 0, so the scale is 0.5; at t = 1 it gives 1. Alpha is full
    // from t = 0.5 on.
    const float eased = 1 + (overshoot + 1) * u * u * u + overshoot * u * u;
    return {0.5f + 0.5f * eased, std::min(1.0f, 0.25f + t * 1.5f)};
}

}  // namespace Desktop
