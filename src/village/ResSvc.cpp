/*
 * Loads the building rows, wheel rewards and quest rewards into memory once InitSvc is called, and
 * answers lookups from them. Friend records are not held here but fetched from the data interface
 * on each request.
 */
#include "village/ResSvc.h"

#include "cloud/DataInterface.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "village/BuildingConfigReader.h"
#include "village/RewardTables.h"

ResSvc* ResSvc::Instance() { return instance.Get(); }

void ResSvc::InitSvc() {
    instance = this;
    InitBuildingCfg(BuildingConfigPath);
    InitDrawRewardCfg();
    InitTaskRewardCft();
}

void ResSvc::InitBuildingCfg(const std::string& path) {
    Engine::Runtime& runtime = GetRuntime();
    const std::optional<std::string> text = runtime.LoadText(path);
    // An unreadable resource also yields a load result, so its messages and rows take the same
    // path below as those of a file that was read.
    const BuildingConfigLoad load = text ? ReadBuildingConfig(*text, path) : MissingBuildingConfig(path);
    Engine::Log& log = runtime.GetLog();
    for (const ConfigMessage& message : load.messages) {
        switch (message.level) {
            case ConfigMessageLevel::Info:
                log.Info(message.text);
                break;
            case ConfigMessageLevel::Warning:
                log.Warning(message.text);
                break;
            case ConfigMessageLevel::Error:
                log.Error(message.text);
                break;
        }
    }
    // Rows are appended, so a second call adds to the earlier rows instead of replacing them.
    buildingCfgLst.insert(buildingCfgLst.end(), load.rows.begin(), load.rows.end());
}

void ResSvc::InitDrawRewardCfg() {
    const std::vector<DrawReward> rewards = MakeDrawRewards();
    drawRewardCfg.insert(drawRewardCfg.end(), rewards.begin(), rewards.end());
}

void ResSvc::InitTaskRewardCft() {
    // Assigns by quest key, so running this again overwrites the entries, whereas the building and
    // wheel lists would grow.
    for (auto& [quest, rewards] : MakeTaskRewards()) taskRewardCfg[quest] = std::move(rewards);
}

std::vector<BuildingCfgPtr> ResSvc::GetBldCfgByPos(int32_t areaId, int32_t posIdx) const {
    return SelectBldCfgByPos(buildingCfgLst, areaId, posIdx);
}

std::shared_ptr<PlayerData> ResSvc::GetFriendDataById(const std::string& playerId) const {
    DataInterface* data = DataInterface::instance();
    // Null also when there is no data interface yet, so callers have to check the result.
    return data ? data->GetPlayerData(playerId) : nullptr;
}
