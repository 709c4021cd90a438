/*
 * Fills the detail window for one quest number. The title and requirement text are set first and
 * need no game root; the gift slots follow from the meal's worth, which does.
 */
#include "quests/TaskDetailWnd.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "quests/TaskRequirements.h"
#include "village/GameRoot.h"

namespace {

// Null means no title for this number, and RefreshDetail then keeps the title already shown.
const char* TitleOf(int32_t idx) {
    switch (idx) {
        case 1:
            return "Health Quest";
        case 2:
            return "Lunch Quest";
        case 3:
            return "Dinner Quest";
        default:
            return nullptr;
    }
}

// Reward kinds as the wheel numbers its pictures: "drawGift/1" coins, "drawGift/5" energy.
constexpr int32_t CoinPicture = 1;
constexpr int32_t EnergyPicture = 5;

}  // namespace

void TaskDetailWnd::RefreshDetail(int32_t idx) {
    if (const char* title = TitleOf(idx)) SetString(txtTips, title);
    if (auto* requirements = GetNode()->GetComponent<TaskRequirements>()) requirements->SetText(idx);
    // Quest numbers run from 1 to 3 while QuestType starts at 0, hence the idx - 1 below; this
    // check keeps that cast in range.
    if (idx < 1 || idx > 3 || !giftCtt) return;
    const GameRoot* root = gameRoot ? gameRoot : GameRoot::instance();
    if (!root) {
        GetRuntime().GetLog().Error("TaskDetailWnd: no game root; no rewards shown");
        return;
    }
    const Common::Reward worth = root->MealWorth(static_cast<QuestType>(idx - 1));
    // Only kinds with a positive amount get a row, so the slots fill without gaps: 0 coins and 2
    // energy puts energy in slot 0 and hides the rest.
    std::vector<std::pair<int32_t, int64_t>> rows;
    if (worth.coin > 0) rows.emplace_back(CoinPicture, worth.coin);
    if (worth.energy > 0) rows.emplace_back(EnergyPicture, worth.energy);
    for (int slot = 0; slot < giftCtt->ChildCount(); ++slot) {
        Engine::Node* gift = giftCtt->Child(slot);
        const bool used = slot < static_cast<int>(rows.size());
        gift->SetActive(used);
        if (!used) continue;
        const auto& [picture, amount] = rows[static_cast<size_t>(slot)];
        SetString(gift->Child(1), "\u00d7 " + std::to_string(amount));
        LoadSetImage(gift->Child(0), "drawGift/" + std::to_string(picture));
    }
}
