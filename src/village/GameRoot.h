#pragma once
// The central object of the game: created once while the login scene runs and kept across
// every scene load. Holds the game's windows, starts the configuration service, rebuilds
// the village on each load of "MainCity" and owns the economy operations. Each operation
// works on the signed-in player's cached record as it is at that moment (a database
// notification may replace it between calls), refreshes the counters it touches and saves.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ReplyReward.h"
#include "engine/Handles.h"
#include "framework/StageActorSimplify.h"
#include "records/QuestTypes.h"
#include "records/Records.h"
#include "village/BuildingCfg.h"

namespace Engine {
class Node;
class Text;
}  // namespace Engine

class MainCity;
class ShopWnd;
class FriendCity;
class BeAttackFriendWnd;
class BuildingFX;
class UIButtonScript;

class GameRoot : public Lumenkit::StageActorSimplify {
public:
    enum class SubmissionType : int32_t { Image = 0, Text = 1, None = 2 };

    // Area index → (slot index → value).
    using SlotTable = std::map<int32_t, std::map<int32_t, int32_t>>;

    // The game root alive now; null before it is created or once it is gone.
    static GameRoot* instance();

    // Scene references, set by the scene builder.
    MainCity* mainCity = nullptr;
    ShopWnd* shopWnd = nullptr;
    // The spin window (a DrawWnd); the village only shows, hides and asks whether it is shown.
    Lumenkit::StageActorSimplify* drawWnd = nullptr;
    // The spin window's own operations, bound by the scene builder, so that the village can
    // open and close it without depending on the spin subsystem.
    struct DrawWndOps {
        std::function<void()> OpenWnd;
        std::function<void()> CloseWnd;
        std::function<void()> InitWnd;  // its spin button takes the scene's main camera
    };
    DrawWndOps drawWndOps;
    FriendCity* friendCity = nullptr;
    BeAttackFriendWnd* attackFriendWnd = nullptr;
    Engine::Node* swordGraphic = nullptr;
    BuildingFX* buildingFX = nullptr;  // found on the game root's own node at creation
    Engine::Text* friendName = nullptr;
    UIButtonScript* UISubmissionSetter = nullptr;  // kept for the scene
    Engine::Node* goToQuestPageButton = nullptr;   // kept for the scene

    bool IsInFriendMode = false;
    int32_t areaID = 0;
    int32_t energyCap = 10;
    int32_t shieldCap = 3;
    int32_t lastActiveQuest = 1;
    bool IsRandomAttack = false;
    // True from the hand-over to the game scene until sign-out; the village's per-frame
    // watchers idle while it is false.
    bool hasInitialized = false;
    // Download address of a just-uploaded meal photo; set by the upload's completion.
    std::string uploadImageURL;
    std::string uploadText;
    SubmissionType submissionType = SubmissionType::Image;
    QuestType imageQuest = QuestType::Breakfast;
    // The visited friend (raid mode): a copy, since the cache may replace its record anytime.
    std::optional<PlayerData> friendDt;
    std::optional<std::string> viewFriendId;

    // Creation and scenes.
    void InitGameRoot();
    // Takes effect after the current frame.
    static void LoadScene(const std::string& sceneName);
    // The login scene's hand-over of a signed-in, loaded player: loads "MainCity" and marks
    // the game root initialised.
    static void EnterGameFromLogin();
    // Run by the game scene's starter after each load of "MainCity".
    void RefreshScene();
    void RefreshBuildings();

    // Windows.
    void OpenShopWnd();
    void OpenDrowWnd();
    void CloseDrowWnd();
    // The spin window's close control; raids close the window through it too.
    void HideDrowWndAttack();
    void OpenAttackerWnd();
    int32_t GetNowArea() const;
    // Hides every window on the game root's canvas (the nodes of keptOnSignOut stay): the
    // sign-out leaves nothing of the player on screen.
    void CloseWindows();
    // The canvas's children that are no windows: the tips, and the watchers that go on
    // working for the next player (the way home after a raid, say). Scene builders add theirs.
    std::vector<std::string> keptOnSignOut{"TipsCtt"};

    // Currencies.
    void AddCoins(double num);
    // False, changing nothing, when the record holds fewer coins.
    bool UseCoin(double num);
    // num may be negative; capped above by energyCap only.
    void AddEnergy(int32_t num);
    void SetEnergyCap();
    void AddShield(int32_t num);
    // What rewards pay (the wheel, meals, reviewers' gifts): AddEnergy and AddShield, and a
    // tip when the cap keeps some of it out, so that nothing is lost without a word.
    void PayEnergy(int32_t num);
    void PayShield(int32_t num);
    // "Energy is full at 10: 3 of 4 energy could not be added."; empty when nothing was lost.
    static std::string CapTip(bool shields, int32_t cap, int32_t num, int32_t lost);
    void AddCharge(int32_t num);
    bool UseCharge(int32_t num);
    // Credits a reward by kind (1 coins … 6 coins + energy + shield), then saves once more.
    void AddProp(int32_t typeId, int32_t num);
    void ResetPlayerName(const std::string& strName);
    void SaveToFirebase();
    // Where a finished photo upload hands its download address (Cloud::InstallImageUploader):
    // into the game root's uploadImageURL, if one exists.
    static void ReceiveUploadImageURL(const std::string& address);

    // Buildings. Lookups beyond the record give 0.
    int32_t GetBuildingLvlByPos(int32_t area, int32_t pos) const;
    static int32_t GetBuildingLvlByPos(int32_t area, int32_t pos, const PlayerData& pd);
    int32_t GetBreakenLvlByPos(int32_t area, int32_t pos) const;
    static int32_t GetBreakenLvlByPos(int32_t area, int32_t pos, const PlayerData& pd);
    static SlotTable GetBuildingLevelsDictionary(const PlayerData& d);
    static SlotTable GetBrokenessDictionary(const PlayerData& d);
    // The shop's upgrade: effect, level, look, the open shop's entries refreshed, save — in
    // that order.
    void AddBuildingLevel(int32_t area, int32_t pos, int32_t level, int32_t buildInd);
    void FixBuilding(int32_t i);
    void SetDamaged();
    void SetFixed();
    void ResetBuildings();

    // Meal quests (GameRootQuests.cpp). Quest numbers count from 1 (1 breakfast, 2 lunch,
    // 3 dinner); QuestType from 0. Meal records are handed out sharing ownership of the cached
    // quest record they belong to, so they stay valid when a notification replaces it.
    QuestType GetCurrentQuest() const;
    std::shared_ptr<ChildQuest> GetQuestData(QuestType qt) const;
    std::shared_ptr<ChildQuest> GetQuestData() const;
    std::shared_ptr<const ChildQuestConstants> GetQuestConstant(QuestType qt) const;
    // Pending submissions of quest number id; 0 for a number beyond 1..3.
    int32_t GetSubmissions(int32_t id) const;
    int32_t GetSubmissions() const;
    // The meal has a reviewer's reply waiting to be taken.
    bool GetQuestGiftBool(int32_t id) const;
    void SetLastActiveQuest(int32_t i) { lastActiveQuest = i; }
    void SendSubmission() { AddPendingQuestSubmission(1); }
    // Adds one submission of submissionType's kind to the current quest and saves.
    void AddPendingQuestSubmission(int32_t num);
    void RemoveNonSubmissions();
    void ResetSubmissions(int32_t i);
    void ResetSubmissionReward(int32_t i);
    // What a reply of the meal pays when taken, and what one the reviewer's tools give by
    // default is worth (the meal's gifts): common/ReplyReward.h.
    Common::Reward ReplyWorth(QuestType qt, const QuestUnseenReplies& reply) const;
    Common::Reward MealWorth(QuestType qt) const;
    // Pays what every waiting reply of the current meal is worth, keeps the replies in the
    // meal's history and empties the list. Returns what the replies are worth.
    Common::Reward TakeRewardAndResetReward();
    // The last reward taken: what its replies are worth and what reached the counters (energy
    // stops at its cap); and how many have been taken since the game started.
    Common::Reward lastRewardWorth;
    Common::Reward lastRewardTaken;
    int32_t rewardsTaken = 0;
    // Pays count coins or count energy; other kinds pay nothing.
    void AddQuestReward(const std::string& type, int32_t count);
    // A simulated reviewer reply; debug use only.
    void SetSubmissionsReward(int32_t i);
    void SetQuestData(const ChildQuest&) {}
    // The meal streak (GameRootStreak.cpp): a meal sent now counts for today, and a streak
    // bonus of the quest constants reached for the first time is paid, with a tip.
    void CountMealForStreak();

    // Raid mode (GameRootRaid.cpp).
    // Starts a visit: the village's change-over, whose continuation loads the friend's
    // village in friend mode. Without an attack charge, a tip and no visit: each hit costs one.
    void LoadFriendScene(const std::string& playerId);
    void LoadToFriend(const PlayerData& /*friendPd*/) {}
    void RefreshFriendScene(int32_t areaId, const PlayerData& friendRecord);
    const std::optional<PlayerData>& GetFriendData() const { return friendDt; }
    void FriendUseShield();
    // A hit: the slot's brokenness rises, a tenth of its row's coinCost moves from the
    // friend (never below 0, the fraction dropped) into the raid's purse, the friend's
    // record is written; the backend takes the player's charge with it. The purse keeps the
    // coins only if that write is stored.
    void AddBreakenLevel(int32_t area, int32_t pos, int32_t level);
    // The slot's row at the friend's brokenness, or the last row beyond them; null when the
    // configuration has no row for the slot.
    BuildingCfgPtr GetAttackCoin(int32_t area, int32_t pos) const;
    // The argument is not used: the record written is friendDt's.
    void SaveFriendDtToLocal(const std::string& friendId);
    void OutFriendMode();
    void GoBackToVillageFromAttacking();
    void AttackRandomFriend();
    // From the start of a visit's change-over until friend mode ends.
    bool VisitUnderWay() const;
    void SetProfilePicture(const std::string& s);

protected:
    void Awake() override;
    // Files a finished photo upload.
    void Update() override;
    void OnBeforeDestroy() override {}

private:
    void VisitFriend(const std::string& playerId);
    void PayCapped(bool shields, int32_t num);
    // Writes friendDt; `stored` hears whether the backend kept it. A refused write puts the
    // friend's record as it was before the hit back into the cache and the view.
    void WriteFriendHit(const PlayerData& before, std::function<void(bool stored)> stored);

    // The signed-in player's cached record now, or null.
    static std::shared_ptr<PlayerData> Record();
    // Slot (area, pos) of the record, or null beyond it.
    static Building* Slot(PlayerData& pd, int32_t area, int32_t pos);
    static const Building* Slot(const PlayerData& pd, int32_t area, int32_t pos);
    void AddSubmissionTo(QuestType qt, int32_t num);
    void ClearPlaceholders(QuestType qt);
    // Refreshes the counters, then saves.
    void SaveQuests();
    std::vector<Common::RewardGift> MealGifts(QuestType qt) const;

    static inline Engine::ComponentRef<GameRoot> _instance;
};
