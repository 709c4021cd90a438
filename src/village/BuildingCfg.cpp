/*
 * Narrows a list of configuration rows to one building slot by a linear scan, copying pointers and
 * not rows.
 */
#include "village/BuildingCfg.h"

std::vector<BuildingCfgPtr> SelectBldCfgByPos(const std::vector<BuildingCfgPtr>& rows, int32_t areaId, int32_t posIdx) {
    std::vector<BuildingCfgPtr> slot;
    for (const BuildingCfgPtr& row : rows) {
        if (row->islandId == areaId && row->posIndex == posIdx) slot.push_back(row);
    }
    return slot;
}
