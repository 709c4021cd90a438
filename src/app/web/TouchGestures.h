#pragma once
// What a phone's fingers mean to the game: one finger is the pointer (a tap presses, a drag
// pans), two fingers pinch the village closer or farther, a zoom step for every quarter the
// distance between them grows or shrinks. A second finger takes the press away from the
// first without a click; the pointer comes back only once every finger has left.
#include <map>
#include <optional>

#include "engine/Math.h"

namespace Web {

class GestureSink {
public:
    virtual ~GestureSink() = default;
    virtual void PointerMove(Engine::Vec2 canvas) = 0;
    virtual void PointerButton(bool down, Engine::Vec2 canvas) = 0;
    // The press ends without a click (a pinch began, or the browser took the touch).
    virtual void PointerCancel(Engine::Vec2 canvas) = 0;
    // +1 closer, -1 farther.
    virtual void Zoom(int step) = 0;
};

class TouchGestures {
public:
    // Distance ratio for one zoom step.
    static constexpr float PinchStep = 1.25f;

    explicit TouchGestures(GestureSink& sink) : sink(sink) {}

    // Points in canvas units; `id` tells the fingers apart.
    void Down(int id, Engine::Vec2 at);
    void Move(int id, Engine::Vec2 at);
    void Up(int id, Engine::Vec2 at);
    // The browser took the touch back (a system gesture, an alert): no click comes of it.
    void Cancel(int id);

private:
    float Spread() const;

    GestureSink& sink;
    std::map<int, Engine::Vec2> fingers;
    std::optional<int> pointer;  // the finger that is the pointer
    bool pinching = false;       // until every finger has left
    float pinchBase = 0;         // the spread at the last zoom step
};

}  // namespace Web
