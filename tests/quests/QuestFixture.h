/*
 * Gives the quest tests a known set of meals and short ways to read and change the quest data. The
 * constants sit in DataInterface and the player's quests in FirebaseController, both shared
 * instances, and the helpers hand out references into that cached data, so a test's change is what
 * the game code reads next. StoredQuests goes the other way and parses what the database holds,
 * which lets a test compare the cache with the stored record. SetUp has to run before the helpers
 * are used.
 */
#pragma once
// A signed-in player with a game root and its village window (the village tests' fixture),
// the device preferences, and quest constants in the cache: breakfast pays coin 1, lunch
// coin 5 and energy 2, dinner energy 3.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "framework/RFrameWork.h"
#include "village/DevicePrefsController.h"
#include "village/GameRootFixture.h"

namespace QuestTesting {

inline Gifts Gift(const char* type, int32_t amount) {
    Gifts gift;
    gift.type = type;
    gift.amount = amount;
    return gift;
}

// Submissions made without an id share "x1", so pass one where a test must tell them apart.
inline QuestSubmission Submission(bool pending, const char* id = "x1") {
    QuestSubmission submission;
    submission.pending = pending;
    submission.submissionId = id;
    return submission;
}

inline QuestUnseenReplies Reply(const char* text) {
    QuestUnseenReplies reply;
    reply.text = text;
    return reply;
}

struct QuestScene : VillageTesting::GameRootScene {
    DevicePrefsController* prefs = nullptr;

    void SetUp() override {
        GameRootScene::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it must be
        // checked before going on.
        if (HasFatalFailure()) return;
        runtime.Build([&] { prefs = runtime.CreateNode("DevicePrefs")->AddComponent<DevicePrefsController>(); });
        QuestConstants constants;
        constants.breakfast = Constants("Healthy Breakfast", {"Start well.", "Eat fruit."}, {Gift("coin", 1)});
        constants.lunch = Constants("Healthy Lunch", {"Greens."}, {Gift("coin", 5), Gift("energy", 2)});
        constants.dinner = Constants("Healthy Dinner", {}, {Gift("energy", 3)});
        DataInterface::instance()->questConstants = std::make_shared<QuestConstants>(constants);
    }

    static ChildQuestConstants Constants(const char* name, std::vector<std::string> body, std::vector<Gifts> gifts) {
        ChildQuestConstants meal;
        meal.name = name;
        // An empty list leaves the body unset, so dinner has no body at all. The gift list is set
        // even when empty.
        if (!body.empty()) meal.body = std::move(body);
        meal.gift = std::move(gifts);
        return meal;
    }

    static std::shared_ptr<PlayerQuestData> Quests() { return FirebaseController::instance().playerQuestData(); }

    // The cached meal, made when the record has none.
    static ChildQuest& Meal(QuestType qt) {
        // This refers to the optional inside the record, so filling it below changes the record
        // itself. A type other than breakfast or lunch ends up at dinner.
        std::optional<ChildQuest>& meal = qt == QuestType::Breakfast ? Quests()->breakfast
                                          : qt == QuestType::Lunch   ? Quests()->lunch
                                                                     : Quests()->dinner;
        if (!meal) meal.emplace();
        return *meal;
    }

    static std::vector<QuestSubmission>& Submissions(QuestType qt) {
        ChildQuest& meal = Meal(qt);
        if (!meal.allSubmissions) meal.allSubmissions.emplace();
        return *meal.allSubmissions;
    }

    int QuestWrites() const { return backend->SetsTo("PlayerQuestData/" + playerId); }

    // The player's quest record as the database holds it now.
    PlayerQuestData StoredQuests() {
        const std::optional<std::string> json = Stored("PlayerQuestData/" + playerId);
        EXPECT_TRUE(json) << "no quest record is stored";
        // The function returns a value, so it can't use the ASSERT macros. Missing JSON is
        // reported above, then read as an empty object so the test can carry on.
        auto read = FromJson<PlayerQuestData>(json.value_or("{}"));
        EXPECT_TRUE(read.Ok() && read.record) << read.error;
        return read.Ok() && read.record ? *read.record : PlayerQuestData{};
    }

    // This is the live queue: clearing it through the reference drops the tips gathered so far.
    static std::deque<std::string>& Tips() { return Lumenkit::RFrameWork::Instance()->tipsQueue; }
};

}  // namespace QuestTesting
