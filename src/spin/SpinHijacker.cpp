#include "spin/SpinHijacker.h"

#include "engine/Node.h"

namespace {

Engine::Vec3 Normalised(Engine::Vec3 v) {
    const float length = Engine::Length(v);
    return length > 0 ? v / length : Engine::Vec3{};
}

}  // namespace

void SpinHijacker::SetActive(bool state, Engine::Vec3 dir, float velocity) {
    direction = Normalised(dir);
    speed = velocity;
    if (!state) ResetSpin();
}

void SpinHijacker::ResetSpin() {
    // Before its first frame the node has not turned: the marker is no angle to go back to.
    if (startingRotation == NotCaptured) return;
    GetNode()->SetLocalEulerAngles(startingRotation);
}

void SpinHijacker::Update() {
    Engine::Node* node = GetNode();
    if (startingRotation == NotCaptured) startingRotation = node->LocalEulerAngles();
    node->SetLocalEulerAngles(node->LocalEulerAngles() + direction * speed);
}
