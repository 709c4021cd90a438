#pragma once
// The building slots of the village scene, by area: child p of an area's building root is
// slot p and carries a BulidingPfb.
#include <cstdint>
#include <vector>

#include "engine/Behaviour.h"
#include "records/Records.h"

namespace Engine {
class Node;
}
class BulidingPfb;
class GameRoot;

class BuildingMgr : public Engine::Behaviour {
public:
    // Building root of each area, by area number; set in the scene, long enough for every area.
    std::vector<Engine::Node*> areaCtt;
    // The area the single-slot refreshes address.
    int32_t areaID = 0;
    GameRoot* gameRoot = nullptr;

    void InitMgr(int32_t area);
    void InitScene(int32_t areaID);
    // Shows the signed-in player's own levels.
    void RefreshScene(int32_t areaID);
    // Shows the levels of pd (a visited friend).
    void RefreshSceneByPd(int32_t areaID, const PlayerData& pd);
    // areID is not consulted: the slot is looked up in this manager's own areaID.
    void RefreshBuildingByIdx(int32_t areID, int32_t posId);
    void RefreshBreakByIdx(int32_t areID, int32_t posId, const PlayerData& friendDt);

    // The slot's behaviour, or none when the area or slot is outside the scene.
    BulidingPfb* SlotAt(int32_t area, int32_t pos) const;
    int32_t SlotCount(int32_t area) const;

private:
    Engine::Node* AreaRoot(int32_t area) const;
};
