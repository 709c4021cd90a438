#pragma once
// A quest's detail window: its title, the requirement text and the quest's rewards from the
// configuration service, one per gift slot (child 0 the picture, child 1 the amount).
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "framework/StageActorSimplify.h"
#include "village/BuildingCfg.h"

namespace Engine {
class Node;
}

class TaskDetailWnd : public Lumenkit::StageActorSimplify {
public:
    Engine::Node* giftCtt = nullptr;
    Engine::Node* txtTips = nullptr;  // the title
    // The quest reward table, taken from ResSvc on first use and kept.
    std::optional<std::map<int32_t, std::vector<TaskReward>>> dic;

    // idx: quest number; a number without a title or rewards leaves those as they were.
    void RefreshDetail(int32_t idx);
    void BtnClose() { Hide(); }

protected:
    void OnBeforeDestroy() override {}
};
