#pragma once
// What the game's animation states look like on screen. The game sets the integer "state" to
// 1 to play an appearance (a tip, a spin reward's reveal); the front end shows it as a pop:
// the node's tree grows from half size with a slight overshoot and fades in. The start of
// each appearance is noted once per frame on game time, so every renderer (window and
// screenshot) shows the same moment.
#include <cstdint>
#include <map>

namespace Engine {
class Animator;
class Runtime;
}  // namespace Engine

namespace Desktop {

struct RevealLook {
    float scale = 1;
    float alpha = 1;
};

class AnimatorReveal {
public:
    static constexpr float Seconds = 0.35f;

    // Notes appearances that began and forgets those that ended.
    void Observe(const Engine::Runtime& runtime);
    // The look of an animator's tree now; plain for one not appearing.
    RevealLook LookOf(const Engine::Animator& animator, double now) const;
    // The look `elapsed` seconds into an appearance.
    static RevealLook At(float elapsed);

private:
    std::map<uint64_t, double> started;  // by creation id: game time the state became 1
};

}  // namespace Desktop
