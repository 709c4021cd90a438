#pragma once
// The picture sequence of a hit absorbed by a shield, played each time its node is switched
// on: the intact shield (picture 0) for IntactSeconds, then the broken one (picture 1) with
// the smoke for BrokenSeconds, then nothing. Switching on a node that is already on plays
// nothing; the sequence never switches its own node off.
#include <vector>

#include "engine/Behaviour.h"

namespace Engine {
class Node;
}

class ShieldBreak : public Engine::Behaviour {
public:
    static constexpr float IntactSeconds = 0.5f;
    static constexpr float BrokenSeconds = 1;

    std::vector<Engine::Node*> img;     // 0 intact, 1 broken; further entries unused
    Engine::Node* explosion = nullptr;  // the smoke, set afresh before each switch-on

protected:
    void OnEnable() override;

private:
    void Show(int picture, bool shown) const;
    void Smoke(bool shown) const;
};
