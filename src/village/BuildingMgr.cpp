/*
 * Finds the village's building slots in the scene tree and hands them their configuration and
 * levels. Slot access goes through AreaRoot and SlotAt, which give null for an unknown area, so
 * the loops simply skip what is not there. Until areaCtt holds an area's root, that area counts as
 * having no slots and its refreshes do nothing. InitScene gives slots their position and rows; the
 * refresh methods fetch levels from the game root or a given record and leave the display to
 * BulidingPfb.
 */
#include "village/BuildingMgr.h"

#include <string>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "village/BulidingPfb.h"
#include "village/GameRoot.h"
#include "village/ResSvc.h"

namespace {
// The path names no area: InitMgr looks up the same path whatever area it is given.
constexpr const char* SlotRootPath = "Empty/BuildingRoot";
}

Engine::Node* BuildingMgr::AreaRoot(int32_t area) const {
    if (area < 0 || static_cast<size_t>(area) >= areaCtt.size()) return nullptr;
    return areaCtt[static_cast<size_t>(area)];
}

// The child order is the slot number, so reordering the children in the scene renumbers the
// buildings.
BulidingPfb* BuildingMgr::SlotAt(int32_t area, int32_t pos) const {
    Engine::Node* root = AreaRoot(area);
    Engine::Node* slot = root ? root->Child(pos) : nullptr;
    return slot ? slot->GetComponent<BulidingPfb>() : nullptr;
}

int32_t BuildingMgr::SlotCount(int32_t area) const {
    Engine::Node* root = AreaRoot(area);
    return root ? root->ChildCount() : 0;
}

// Does not touch areaID, so the single-slot refreshes keep addressing the area set there.
void BuildingMgr::InitMgr(int32_t area) {
    gameRoot = GameRoot::instance();
    if (area < 0 || static_cast<size_t>(area) >= areaCtt.size()) {
        GetRuntime().GetLog().Error("BuildingMgr: area " + std::to_string(area) +
                                    " has no entry in areaCtt; make areaCtt longer in the scene");
        return;
    }
    areaCtt[static_cast<size_t>(area)] = GetRuntime().FindByPath(SlotRootPath);
}

void BuildingMgr::InitScene(int32_t areaID) {
    const ResSvc* svc = ResSvc::Instance();
    if (!svc)
        GetRuntime().GetLog().Warning(
            "BuildingMgr: no configuration service; the game root starts it (ResSvc::InitSvc)");
    for (int32_t i = 0; i < SlotCount(areaID); ++i) {
        BulidingPfb* slot = SlotAt(areaID, i);
        if (!slot) continue;
        slot->posId = i;
        // Without the service the slot still gets its position, and its rows are emptied rather
        // than left from an earlier call.
        slot->bdCfg = svc ? svc->GetBldCfgByPos(areaID, i) : std::vector<BuildingCfgPtr>{};
    }
}

void BuildingMgr::RefreshScene(int32_t areaID) {
    GameRoot* root = GameRoot::instance();
    if (!root) return;
    for (int32_t p = 0; p < SlotCount(areaID); ++p)
        if (BulidingPfb* slot = SlotAt(areaID, p))
            slot->RefreshByLevel(root->GetBuildingLvlByPos(areaID, p), root->GetBreakenLvlByPos(areaID, p));
}

// Needs no game root, unlike RefreshScene, because the levels are worked out from pd alone.
void BuildingMgr::RefreshSceneByPd(int32_t areaID, const PlayerData& pd) {
    for (int32_t p = 0; p < SlotCount(areaID); ++p)
        if (BulidingPfb* slot = SlotAt(areaID, p))
            slot->RefreshByLevel(GameRoot::GetBuildingLvlByPos(areaID, p, pd),
                                 GameRoot::GetBreakenLvlByPos(areaID, p, pd));
}

void BuildingMgr::RefreshBuildingByIdx(int32_t /*areID*/, int32_t posId) {
    GameRoot* root = GameRoot::instance();
    BulidingPfb* slot = SlotAt(areaID, posId);
    if (!root || !slot) return;
    slot->RefreshByLevel(root->GetBuildingLvlByPos(areaID, posId), root->GetBreakenLvlByPos(areaID, posId));
}

void BuildingMgr::RefreshBreakByIdx(int32_t /*areID*/, int32_t posId, const PlayerData& friendDt) {
    if (BulidingPfb* slot = SlotAt(areaID, posId))
        slot->RefreshByLevel(GameRoot::GetBuildingLvlByPos(areaID, posId, friendDt),
                             GameRoot::GetBreakenLvlByPos(areaID, posId, friendDt));
}
