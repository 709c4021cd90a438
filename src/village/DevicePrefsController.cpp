/*
 * Stores the login, the player id and the meal marks in the device preferences, with the password
 * going through the protected store. A meal mark is two integers, month and day, under keys built
 * from the quest and submission types. LogInMealToday writes the pair, HasLoggedInMealToday
 * compares it with the local date, and the resets write zeros.
 */
#include "village/DevicePrefsController.h"

#include <cstdio>

#include "engine/Clock.h"
#include "engine/Prefs.h"
#include "engine/Runtime.h"
#include "framework/RFrameWork.h"

namespace {

Engine::Prefs& DevicePrefs() { return Engine::Runtime::Current().GetPrefs(); }

std::string ThreeDigits(int32_t value) {
    char text[16];
    // Pads with zeros to at least three digits, so 7 gives "007". The buffer holds the longest
    // 32-bit value, 11 characters with its sign, and the terminator.
    std::snprintf(text, sizeof text, "%03d", value);
    return text;
}

}  // namespace

void DevicePrefsController::Awake() { _instance = this; }

void DevicePrefsController::SetAutoLogin(const std::string& email, const std::string& pass) {
    DevicePrefs().SetString(EmailKey, email);
    DevicePrefs().Protected().Set(PasswordKey, pass);
}

bool DevicePrefsController::IsAutoLoggedIn() const { return !GetEmail().empty() && !GetPassword().empty(); }

std::string DevicePrefsController::GetEmail() const { return DevicePrefs().GetString(EmailKey); }

std::string DevicePrefsController::GetPassword() const {
    // A read that yields nothing becomes empty text, which makes IsAutoLoggedIn false.
    return DevicePrefs().Protected().Get(PasswordKey).value_or("");
}

void DevicePrefsController::SetPlayerId(const std::string& playerId) { DevicePrefs().SetString(PlayerIdKey, playerId); }

std::string DevicePrefsController::GetPlayerId() const { return DevicePrefs().GetString(PlayerIdKey); }

bool DevicePrefsController::HasLoggedInMealToday(QuestType qt, QuestSubmissionType qst) const {
    const Engine::LocalDate today = Engine::Runtime::Current().GetClock().LocalNow();
    const Engine::Prefs& prefs = DevicePrefs();
    // An absent key reads 0, and no month or day is 0, so an unset or reset mark cannot match
    // today.
    if (prefs.GetInt(MealMonthKey(qt, qst), 0) != today.month) return false;
    if (prefs.GetInt(MealDayKey(qt, qst), 0) != today.day) return false;
    // The tip is part of the query: each call that finds today's mark adds it again.
    Lumenkit::RFrameWork::Instance()->AddTips(std::string(SubmissionTypeName(qst)) + " already sent to the " +
                                              QuestTypeName(qt) + " mailbox.");
    return true;
}

void DevicePrefsController::LogInMealToday(QuestType qt, QuestSubmissionType qst) {
    // One clock reading serves both keys, so month and day cannot come from either side of
    // midnight.
    const Engine::LocalDate today = Engine::Runtime::Current().GetClock().LocalNow();
    DevicePrefs().SetInt(MealMonthKey(qt, qst), today.month);
    DevicePrefs().SetInt(MealDayKey(qt, qst), today.day);
}

void DevicePrefsController::ResetMeal(QuestType qt, QuestSubmissionType qst) {
    DevicePrefs().SetInt(MealMonthKey(qt, qst), 0);
    DevicePrefs().SetInt(MealDayKey(qt, qst), 0);
}

void DevicePrefsController::ResetLoggedInMeals() {
    // A new meal or submission type must be added to these lists, or its marks are not reset.
    for (QuestType qt : {QuestType::Breakfast, QuestType::Lunch, QuestType::Dinner})
        for (QuestSubmissionType qst : {QuestSubmissionType::Photo, QuestSubmissionType::Text}) ResetMeal(qt, qst);
}

std::string DevicePrefsController::MealKeyPrefix(QuestType qt, QuestSubmissionType qst) {
    // Appended step by step: GCC 12 at -O3 misreports `"q" + std::string` as an overlapping copy.
    std::string prefix = "q";
    // The fixed width keeps pairs apart: unpadded, 1 with 11 and 11 with 1 would both read "111".
    prefix += ThreeDigits(static_cast<int32_t>(qt));
    prefix += ThreeDigits(static_cast<int32_t>(qst));
    return prefix;
}

const char* DevicePrefsController::QuestTypeName(QuestType qt) {
    switch (qt) {
        case QuestType::Breakfast:
            return "Breakfast";
        case QuestType::Lunch:
            return "Lunch";
        case QuestType::Dinner:
            return "Dinner";
    }
    return "Unknown";
}

const char* DevicePrefsController::SubmissionTypeName(QuestSubmissionType qst) {
    switch (qst) {
        case QuestSubmissionType::Photo:
            return "Photo";
        case QuestSubmissionType::Text:
            return "Text";
    }
    return "Unknown";
}
