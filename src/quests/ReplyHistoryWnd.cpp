/*
 * Lists one meal's past replies in a fixed set of row nodes. OpenWnd picks the meal and draws at
 * once; Update then redraws from the quest record, so a changed list shows without reopening.
 */
#include "quests/ReplyHistoryWnd.h"

#include "common/ReplyReward.h"
#include "engine/Node.h"
#include "village/GameRoot.h"

namespace {

constexpr const char* Titles[] = {"Breakfast replies", "Lunch replies", "Dinner replies"};

}  // namespace

std::string ReplyHistoryWnd::Worth(const QuestUnseenReplies& reply) {
    std::vector<Common::RewardGift> gifts;
    if (reply.gift) {
        for (const Gifts& gift : *reply.gift) gifts.push_back({gift.type.value_or(""), gift.amount});
    }
    const Common::Reward given = Common::RewardOf(gifts);
    return given.Empty() ? "No gifts" : "Gave " + Common::DescribeReward(given);
}

void ReplyHistoryWnd::OpenWnd(int32_t number) {
    // Keeps quest within 1 to 3, which Refresh relies on when it indexes Titles with quest - 1.
    if (number < 1 || number > 3) return;
    quest = number;
    Show();
    Refresh();
}

void ReplyHistoryWnd::Refresh() {
    SetString(title, Titles[quest - 1]);
    const GameRoot* root = gameRoot ? gameRoot : GameRoot::instance();
    const std::shared_ptr<ChildQuest> meal = root ? root->GetQuestData(static_cast<QuestType>(quest - 1)) : nullptr;
    // Gives the reference below something to bind to when the root, the meal or its list is
    // missing.
    const std::vector<QuestUnseenReplies> none;
    const std::vector<QuestUnseenReplies>& past = meal && meal->pastReplies ? *meal->pastReplies : none;
    if (empty) empty->SetActive(past.empty());
    for (size_t row = 0; row < rows.size(); ++row) {
        if (!rows[row]) continue;
        const bool used = row < past.size();
        rows[row]->SetActive(used);
        if (!used) continue;
        // Reads the list from its end: with 5 replies, row 0 shows index 4 and row 4 shows index
        // 0. Replies beyond the number of rows are not listed.
        const QuestUnseenReplies& reply = past[past.size() - 1 - row];
        SetString(rows[row]->FindChild("Text"), reply.text.value_or(""));
        SetString(rows[row]->FindChild("Worth"), Worth(reply));
    }
}
