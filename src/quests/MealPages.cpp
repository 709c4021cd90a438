/*
 * Switches between three meal pages and marks the tabs whose meal has a reply. Quest numbers run
 * from 1 to 3 and array indexes from 0 to 2, hence the shifts by one. ShowMealWithReply picks a
 * number and leaves the switching to ShowMeal.
 */
#include "quests/MealPages.h"

#include "engine/Math.h"
#include "engine/Node.h"
#include "village/GameRoot.h"

GameRoot* MealPages::Root() const { return gameRoot ? gameRoot : GameRoot::instance(); }

void MealPages::ShowMeal(int32_t quest) {
    GameRoot* root = Root();
    if (!root || quest < 1 || quest > 3) return;
    root->SetLastActiveQuest(quest);
    for (size_t i = 0; i < pages.size(); ++i) {
        const bool shown = static_cast<int32_t>(i) == quest - 1;
        if (pages[i]) pages[i]->SetActive(shown);
        if (tabs[i])
            tabs[i]->SetLocalScale(shown ? Engine::Vec3::One() : Engine::Vec3{OtherTabScale, OtherTabScale, 1});
    }
}

void MealPages::ShowMealWithReply() {
    GameRoot* root = Root();
    if (!root) return;
    const int32_t current = root->lastActiveQuest;
    if (root->GetQuestGiftBool(current)) return ShowMeal(current);
    for (int32_t quest = 1; quest <= 3; ++quest) {
        if (root->GetQuestGiftBool(quest)) return ShowMeal(quest);
    }
    // ShowMeal ignores a number outside 1 to 3 and would leave the pages as they were, so quest 1
    // stands in.
    ShowMeal(current >= 1 && current <= 3 ? current : 1);
}

void MealPages::Update() {
    const GameRoot* root = Root();
    for (size_t i = 0; i < replyMarks.size(); ++i) {
        if (!replyMarks[i]) continue;
        const bool waiting = root && root->GetQuestGiftBool(static_cast<int32_t>(i) + 1);
        if (replyMarks[i]->ActiveSelf() != waiting) replyMarks[i]->SetActive(waiting);
    }
}
