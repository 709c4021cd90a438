#pragma once
// Stacks the active children of a canvas node from the top down, one row every `spacing`
// canvas units: list rows are made at run time, and the engine has no layout of its own.
#include "engine/Behaviour.h"

namespace Scenes {

class ListLayout : public Engine::Behaviour {
public:
    float top = 0;  // the first row's centre, from the node's centre
    float spacing = 160;

    void Arrange();

protected:
    void Start() override { Arrange(); }
    void Update() override { Arrange(); }
};

}  // namespace Scenes
