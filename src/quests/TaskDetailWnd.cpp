/*
 * Fills the window for one quest number. Title and requirement text come first, so they are
 * updated even when the reward table cannot be had.
 */
#include "quests/TaskDetailWnd.h"

#include <string>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "quests/TaskRequirements.h"
#include "village/ResSvc.h"

namespace {

const char* TitleOf(int32_t idx) {
    switch (idx) {
        case 1: return "Health Quest";
        case 2: return "Lunch Quest";
        case 3: return "Dinner Quest";
        default: return nullptr;
    }
}

}  // namespace

void TaskDetailWnd::RefreshDetail(int32_t idx) {
    if (const char* title = TitleOf(idx)) SetString(txtTips, title);
    if (auto* requirements = GetNode()->GetComponent<TaskRequirements>()) requirements->SetText(idx);
    // Without the service dic stays unset, so the next call tries again.
    if (!dic) {
        if (const ResSvc* service = ResSvc::Instance()) {
            dic = service->GetTaskReward();
        } else {
            GetRuntime().GetLog().Error("TaskDetailWnd: the configuration service is not started; no rewards shown");
            return;
        }
    }
    const auto found = dic->find(idx);
    if (found == dic->end() || !giftCtt) return;
    const std::vector<TaskReward>& rewards = found->second;
    // The shorter of the two lists sets the count: with 4 slots and 2 rewards, slots 0 and 1 are
    // written and slots 2 and 3 keep what they showed.
    for (int slot = 0; slot < giftCtt->ChildCount() && slot < static_cast<int>(rewards.size()); ++slot) {
        Engine::Node* gift = giftCtt->Child(slot);
        const TaskReward& reward = rewards[static_cast<size_t>(slot)];
        SetString(gift->Child(1), "\u00d7 " + std::to_string(reward.num));
        LoadSetImage(gift->Child(0), "drawGift/" + std::to_string(reward.typeId));
    }
}
