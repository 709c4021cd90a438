/*
 * Sorts finger events into either a single pointer or a pinch, and reports both to the sink. Down
 * picks the mode, Move feeds it, and Up and Cancel wind it down. The pinch mode outlasts the
 * second finger, so a finger left over moves nothing.
 */
#include "app/web/TouchGestures.h"

#include <cmath>

namespace Web {

void TouchGestures::Down(int id, Engine::Vec2 at) {
    fingers[id] = at;
    if (pinching) return;
    if (fingers.size() == 1) {
        pointer = id;
        sink.PointerButton(true, at);
        return;
    }
    // The cancel uses the first finger's last known point, since `at` belongs to the new finger.
    if (pointer) sink.PointerCancel(fingers[*pointer]);
    pointer.reset();
    pinching = true;
    pinchBase = Spread();
}

void TouchGestures::Move(int id, Engine::Vec2 at) {
    auto finger = fingers.find(id);
    if (finger == fingers.end()) return;
    finger->second = at;
    if (pointer == id) {
        sink.PointerMove(at);
        return;
    }
    if (!pinching || fingers.size() < 2) return;
    const float spread = Spread();
    // No base yet, so this spread becomes it without zooming; with a base of zero the loop below
    // would never end.
    if (pinchBase <= 0) {
        pinchBase = spread;
        return;
    }
    // The base moves by whole steps and the remainder counts towards the next: from 100 to 160
    // gives two zooms and a base of 156.25.
    while (spread >= pinchBase * PinchStep) {
        sink.Zoom(1);
        pinchBase *= PinchStep;
    }
    while (spread <= pinchBase / PinchStep) {
        sink.Zoom(-1);
        pinchBase /= PinchStep;
    }
}

void TouchGestures::Up(int id, Engine::Vec2 at) {
    if (!fingers.erase(id)) return;
    if (pointer == id) {
        pointer.reset();
        sink.PointerButton(false, at);
    }
    if (fingers.empty()) pinching = false;
    // One finger left of a pinch: the spread starts again from the next second finger.
    if (pinching) pinchBase = 0;
}

void TouchGestures::Cancel(int id) {
    auto finger = fingers.find(id);
    if (finger == fingers.end()) return;
    // Copied first, because erasing the entry invalidates the iterator.
    const Engine::Vec2 at = finger->second;
    fingers.erase(finger);
    if (pointer == id) {
        pointer.reset();
        sink.PointerCancel(at);
    }
    if (fingers.empty()) pinching = false;
    if (pinching) pinchBase = 0;
}

// Between two of the fingers, the same two while they stay.
float TouchGestures::Spread() const {
    if (fingers.size() < 2) return 0;
    auto first = fingers.begin();
    auto second = std::next(first);
    return std::hypot(first->second.x - second->second.x, first->second.y - second->second.y);
}

}  // namespace Web
