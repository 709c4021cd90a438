#pragma once
// The game's fixed data: the building configuration rows, the wheel's rewards and the
// quest screens' rewards. Sits on the game root's node and is started by it; nothing is
// read again later in the run.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Handles.h"
#include "records/Records.h"
#include "village/BuildingCfg.h"

class ResSvc : public Engine::Behaviour {
public:
    static constexpr const char* BuildingConfigPath = "ResCfgs/buildingConfig";

    // The started service; null before InitSvc or once its node is gone.
    static ResSvc* Instance();

    std::vector<BuildingCfgPtr> buildingCfgLst;  // file order
    std::vector<DrawReward> drawRewardCfg;       // entry i: wheel sector i
    std::map<int32_t, std::vector<TaskReward>> taskRewardCfg;

    // Instance := this, then the building configuration, the wheel and the quest rewards.
    void InitSvc();
    // Appends the rows of the packaged resource `path`; the reader's lines go to the log.
    void InitBuildingCfg(const std::string& path);
    void InitDrawRewardCfg();
    void InitTaskRewardCft();

    // A new list of the rows of slot (areaId, posIdx), file order; shares the rows.
    std::vector<BuildingCfgPtr> GetBldCfgByPos(int32_t areaId, int32_t posIdx) const;
    const std::vector<DrawReward>& GetDrawRewardCfg() const { return drawRewardCfg; }
    const std::map<int32_t, std::vector<TaskReward>>& GetTaskReward() const { return taskRewardCfg; }
    // The record the data interface caches for that id (the cached object); null when none.
    std::shared_ptr<PlayerData> GetFriendDataById(const std::string& playerId) const;

private:
    static inline Engine::ComponentRef<ResSvc> instance;
};
