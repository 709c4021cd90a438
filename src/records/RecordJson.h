#pragma once
// The JSON form of the records: keys in field order, unset texts as "", unset lists as [],
// unset nested records as a new record's values; never null. Fields added to a record after
// its first stored shape are written only when set. Reading keeps a new record's
// values for missing keys and ignores unknown ones.
#include <optional>
#include <string>
#include <string_view>

#include "records/Records.h"

// Outcome of reading a record: a record, no record (absent or empty JSON text), or an error
// that names the offending field; callers treat an error as an unreadable record.
template <class T>
struct ReadResult {
    std::optional<T> record;
    std::string error;
    bool Ok() const { return error.empty(); }
};

std::string ToJson(const PlayerData& record);
std::string ToJson(const Area& record);
std::string ToJson(const Building& record);
std::string ToJson(const Menu& record);
std::string ToJson(const Friend& record);
std::string ToJson(const Revenge& record);
std::string ToJson(const Inbox& record);
std::string ToJson(const UnreadMessages& record);
std::string ToJson(const PlayerQuestData& record);
std::string ToJson(const ChildQuest& record);
std::string ToJson(const QuestSubmission& record);
std::string ToJson(const QuestUnseenReplies& record);
std::string ToJson(const Gifts& record);
std::string ToJson(const QuestConstants& record);
std::string ToJson(const ChildQuestConstants& record);
std::string ToJson(const MealStreak& record);
std::string ToJson(const MealReminder& record);
std::string ToJson(const StreakBonus& record);
std::string ToJson(const Token& record);
std::string ToJson(const Activities& record);

// Defined for every record type above. "null" reads as no record, like an absent text.
template <class T>
ReadResult<T> FromJson(std::string_view json);
