#pragma once
// The device keys that hold saved credentials, the saved player id and the once-a-day meal
// marks. Credentials ("p") live in the protected store only. The login scene and the
// version check read a few further keys directly (FIRSTTIMEOPENING, FBEVENTSET, Version).
//
// Put it on a node that survives scene loads and create it before any of its users, so that
// instance() is set when they run; the last one woken is the instance.
#include <cstdint>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Handles.h"
#include "records/QuestTypes.h"

class DevicePrefsController : public Engine::Behaviour {
public:
    static constexpr const char* EmailKey = "e";
    static constexpr const char* PasswordKey = "p";  // protected
    static constexpr const char* PlayerIdKey = "playerId";

    // Null before one is woken and once it is gone.
    static DevicePrefsController* instance() { return _instance.Get(); }

    void SetAutoLogin(const std::string& email, const std::string& pass);
    // Both the e-mail and the protected password hold a non-empty text.
    bool IsAutoLoggedIn() const;
    std::string GetEmail() const;
    std::string GetPassword() const;
    void SetPlayerId(const std::string& playerId);
    std::string GetPlayerId() const;

    // True, with a tip, when that kind of meal was marked on today's local day and month.
    bool HasLoggedInMealToday(QuestType qt, QuestSubmissionType qst) const;
    void LogInMealToday(QuestType qt, QuestSubmissionType qst);
    void ResetMeal(QuestType qt, QuestSubmissionType qst);
    void ResetLoggedInMeals();

    // "q" + qt + qst, each as three digits: "q001000" is the lunch photo.
    static std::string MealKeyPrefix(QuestType qt, QuestSubmissionType qst);
    static std::string MealMonthKey(QuestType qt, QuestSubmissionType qst) { return MealKeyPrefix(qt, qst) + "m"; }
    static std::string MealDayKey(QuestType qt, QuestSubmissionType qst) { return MealKeyPrefix(qt, qst) + "d"; }
    static const char* QuestTypeName(QuestType qt);
    static const char* SubmissionTypeName(QuestSubmissionType qst);

protected:
    void Awake() override;

private:
    static inline Engine::ComponentRef<DevicePrefsController> _instance;
};
