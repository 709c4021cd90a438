#pragma once
// The player records and their parts, as stored in the realtime database. Plain data.
// Texts, lists and nested records may be unset (std::nullopt), which is not the same as
// empty: the database drops empty lists, so a list written as [] reads back unset.
// Readers treat an unset list as empty; code that appends to one first makes it empty.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Records {
using Text = std::optional<std::string>;
template <class T>
using List = std::optional<std::vector<T>>;
}  // namespace Records

struct Building {
    Records::Text name;
    int32_t level = 0;
    int32_t brokenness = 0;
    bool operator==(const Building&) const = default;
};

struct Area {
    Records::Text name;
    Records::List<Building> buildings;
    bool operator==(const Area&) const = default;
};

struct Revenge {
    Records::Text playerName;
    Records::Text playerId;
    int64_t attackTime = 0;
    bool operator==(const Revenge&) const = default;
};

struct UnreadMessages {
    Records::Text message;
    Records::Text link;
    bool operator==(const UnreadMessages&) const = default;
};

struct Inbox {
    int32_t unreadCount = 0;
    Records::List<UnreadMessages> unreadMessages;
    bool operator==(const Inbox&) const = default;
};

struct Menu {
    Records::List<Revenge> revenge;
    std::optional<Inbox> inbox;
    bool operator==(const Menu&) const = default;
};

struct Friend {
    Records::Text playerName;
    Records::Text playerId;
    Records::Text PPURL;
    bool operator==(const Friend&) const = default;
};

// Stored at "PlayerData"/<playerId>.
struct PlayerData {
    Records::List<Area> areas;
    double coin = 0;
    Records::Text playerName;
    Records::Text playerId;
    int32_t areaLevel = 0;
    int32_t charge = 1;
    int32_t shield = 0;
    int32_t energy = 0;
    int32_t star = 0;
    Records::Text PPURL;
    std::optional<Menu> menu;
    Records::List<Friend> friends;
    bool operator==(const PlayerData&) const = default;
};

struct Gifts {
    Records::Text type;
    int32_t amount = 0;
    bool operator==(const Gifts&) const = default;
};

struct QuestSubmission {
    int32_t time = 0;
    Records::Text submissionId;
    Records::Text text;
    Records::Text imageUrl;
    bool pending = false;
    bool operator==(const QuestSubmission&) const = default;
};

struct QuestUnseenReplies {
    int32_t time = 0;
    Records::Text submissionId;
    Records::Text text;
    Records::List<Gifts> gift;
    Records::Text firebase_anchor = std::string("test");
    bool operator==(const QuestUnseenReplies&) const = default;
};

// A run of days with at least one meal sent. Days are the player's local calendar days,
// reckoned with the local offset from UTC in force when the last meal was counted.
struct MealStreak {
    int32_t current = 0;
    int32_t best = 0;
    int64_t lastMealTime = 0;            // seconds since 1970-01-01 UTC; 0: no meal counted yet
    int32_t lastOffset = 0;              // local time minus UTC at that meal, in seconds
    Records::List<int32_t> bonusesPaid;  // the `days` of the streak bonuses already paid
    bool operator==(const MealStreak&) const = default;
};

// A daily reminder to send one meal, at a local time of day.
struct MealReminder {
    int32_t meal = 0;  // QuestType
    bool on = false;
    int32_t hour = 0;
    int32_t minute = 0;
    bool operator==(const MealReminder&) const = default;
};

struct ChildQuest {
    Records::List<QuestSubmission> pendingSubmissions;
    Records::List<QuestSubmission> allSubmissions;
    Records::List<QuestUnseenReplies> unseenReplies;
    Records::Text firebase_anchor = std::string();
    // Added later, written only when set: the replies taken, oldest first, each with the
    // gifts it was worth.
    Records::List<QuestUnseenReplies> pastReplies;
    bool operator==(const ChildQuest&) const = default;
};

// Stored at "PlayerQuestData"/<playerId>.
struct PlayerQuestData {
    std::optional<ChildQuest> breakfast;
    std::optional<ChildQuest> lunch;
    std::optional<ChildQuest> dinner;
    Records::Text firebase_anchor = std::string();
    // Added to the stored shape later; written only when set, so older records keep theirs.
    std::optional<MealStreak> streak;
    Records::List<MealReminder> reminders;
    bool operator==(const PlayerQuestData&) const = default;
};

struct ChildQuestConstants {
    Records::Text name;
    Records::List<std::string> body;
    Records::List<Gifts> gift;
    bool operator==(const ChildQuestConstants&) const = default;
};

// Coins paid once when a meal streak first reaches `days`.
struct StreakBonus {
    int32_t days = 0;
    int32_t coin = 0;
    bool operator==(const StreakBonus&) const = default;
};

// Stored at "QuestConstants"/"default_id"; maintained outside the game.
struct QuestConstants {
    std::optional<ChildQuestConstants> breakfast;
    std::optional<ChildQuestConstants> lunch;
    std::optional<ChildQuestConstants> dinner;
    Records::List<StreakBonus> streakBonus;  // written only when set
    bool operator==(const QuestConstants&) const = default;
};

// Stored at "PlayerDeviceToken"/<playerId>.
struct Token {
    Records::Text playerId;
    Records::Text token;
    bool operator==(const Token&) const = default;
};

// Stored at "Activities"/<playerId><seconds>.
struct Activities {
    Records::Text playerId;
    int64_t dateTime = 0;
    bool operator==(const Activities&) const = default;
};
