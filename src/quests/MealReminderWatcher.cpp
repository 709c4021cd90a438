/*
 * Looks for reminders that fell due since the last check and announces them by notification,
 * in-game tip and badge. Update keeps the end of the last span in lastCheck, DueBetween finds a
 * reminder's time within the new span, and SentThatDay holds back a meal already sent.
 */
#include "quests/MealReminderWatcher.h"

#include "cloud/FirebaseController.h"
#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/GameLog.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "framework/RFrameWork.h"
#include "village/GameRoot.h"
#include "village/MealStreakRules.h"

namespace {

const ChildQuest* MealOf(const PlayerQuestData& quests, int32_t meal) {
    const std::optional<ChildQuest>& found = meal == 0 ? quests.breakfast : meal == 1 ? quests.lunch : quests.dinner;
    return found ? &*found : nullptr;
}

}  // namespace

std::optional<int64_t> MealReminderWatcher::DueBetween(const MealReminder& reminder, int64_t fromUtc, int64_t toUtc,
                                                       int64_t offsetSeconds) {
    const int64_t today = MealStreaks::LocalDay(toUtc, offsetSeconds);
    const int64_t timeOfDay = int64_t{reminder.hour} * 3600 + int64_t{reminder.minute} * 60;
    // The day before is tried too, for a span that crosses local midnight. With offset 0, a 23:59
    // reminder and a span from 23:58 to 00:01, today's time still lies ahead and yesterday's is
    // returned.
    for (const int64_t day : {today, today - 1}) {
        const int64_t due = day * 86400 + timeOfDay - offsetSeconds;
        // Leaving out the start keeps a time that equals one check's end from being found again by
        // the next check, which begins there.
        if (fromUtc < due && due <= toUtc) return due;
    }
    return std::nullopt;
}

bool MealReminderWatcher::SentThatDay(const ChildQuest* meal, int64_t utcSeconds, int64_t offsetSeconds) {
    if (!meal || !meal->allSubmissions) return false;
    const int64_t day = MealStreaks::LocalDay(utcSeconds, offsetSeconds);
    for (const QuestSubmission& submission : *meal->allSubmissions)
        if (MealStreaks::LocalDay(submission.time, offsetSeconds) == day) return true;
    return false;
}

std::string MealReminderWatcher::Body(QuestType meal) {
    const char* name = meal == QuestType::Breakfast ? "breakfast" : meal == QuestType::Lunch ? "lunch" : "dinner";
    return std::string("Time for ") + name + "! Send a photo or a note of your meal.";
}

void MealReminderWatcher::ShowBadge() {
    if (unseen && questWindow && questWindow->ActiveInHierarchy()) unseen = false;
    if (badge && badge->ActiveSelf() != unseen) badge->SetActive(unseen);
}

void MealReminderWatcher::Update() {
    ShowBadge();
    const GameRoot* root = gameRoot ? gameRoot : GameRoot::instance();
    const std::shared_ptr<PlayerQuestData> quests = FirebaseController::instance().playerQuestData();
    if (!root || !root->hasInitialized || !quests) {
        // Forgetting the last check makes the next ready frame begin a new span, so reminders that
        // fell due in the meantime are not announced.
        lastCheck.reset();
        unseen = false;
        ShowBadge();
        return;
    }
    Engine::Runtime& runtime = GetRuntime();
    const int64_t now = runtime.GetClock().UtcSeconds();
    // Reminders whose time passed before this watch began are not shown late.
    if (!lastCheck || now < *lastCheck) {
        // A clock set back also begins a new span; keeping the later time would silence reminders
        // until the clock had caught up.
        lastCheck = now;
        return;
    }
    if (now == *lastCheck) return;
    const int64_t from = *lastCheck;
    lastCheck = now;
    if (!quests->reminders) return;
    const int64_t offset = runtime.GetClock().LocalOffsetAt(now);
    for (const MealReminder& reminder : *quests->reminders) {
        if (!reminder.on || reminder.meal < 0 || reminder.meal > 2) continue;
        const std::optional<int64_t> due = DueBetween(reminder, from, now, offset);
        // A reminder found exactly 900 seconds late is still shown; at 901 it is dropped.
        if (!due || now - *due > LateSeconds) continue;
        if (SentThatDay(MealOf(*quests, reminder.meal), now, offset)) continue;
        const std::string body = Body(static_cast<QuestType>(reminder.meal));
        Engine::GameLog().Info("reminder: " + body);
        runtime.GetApp().Notify(Title, body);
        Lumenkit::RFrameWork::Instance()->AddTips(body);
        unseen = true;
    }
    // With the quest window already open, a reminder announced above counts as seen here, and no
    // badge appears.
    ShowBadge();
}
