// The game root's meal streak: each meal sent counts for the player's local day, and the
// streak bonuses of the quest constants are paid the first time the streak reaches them.
#include <string>

#include "cloud/FirebaseController.h"
#include "engine/Clock.h"
#include "engine/GameLog.h"
#include "engine/Runtime.h"
#include "framework/RFrameWork.h"
#include "village/GameRoot.h"
#include "village/MealStreakRules.h"

void GameRoot::CountMealForStreak() {
    FirebaseController& controller = FirebaseController::instance();
    const std::shared_ptr<PlayerQuestData> quests = controller.playerQuestData();
    if (!quests) return;
    const Engine::Clock& clock = Engine::Runtime::Current().GetClock();
    const int64_t now = clock.UtcSeconds();
    MealStreak streak = MealStreaks::AfterMeal(quests->streak.value_or(MealStreak{}), now, clock.LocalOffsetAt(now));
    const std::shared_ptr<QuestConstants> constants = controller.questConstants();
    const std::vector<StreakBonus> due =
        MealStreaks::TakeBonuses(streak, constants ? constants->streakBonus : Records::List<StreakBonus>{});
    quests->streak = streak;
    for (const StreakBonus& bonus : due) {
        Engine::GameLog().Info("the " + std::to_string(bonus.days) + "-day meal streak pays " +
                               std::to_string(bonus.coin) + " coins");
        if (bonus.coin > 0) AddCoins(bonus.coin);
        Lumenkit::RFrameWork::Instance()->AddTips("A " + std::to_string(bonus.days) + "-day meal streak! +" +
                                                  std::to_string(bonus.coin) + " coins");
    }
}
