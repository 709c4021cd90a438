#pragma once
// Scene-bound operations that show or hide the damaged art matching the look a slot shows.
// Child i of breakArtRoot holds slot i's damaged arts, one per level look, in look order.
#include <cstdint>
#include <vector>

#include "engine/Behaviour.h"

namespace Engine {
class Node;
}

class breakManager : public Engine::Behaviour {
public:
    Engine::Node* BuildingRoot = nullptr;
    Engine::Node* breakArtRoot = nullptr;

    // For each slot, the index of its first active look (0 when none is).
    std::vector<int32_t> getLVlist();
    void hitBuilding(int32_t tar);
    void fixBuilding(int32_t tar);
};
