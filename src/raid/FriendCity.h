#pragma once
// The visited friend's village: the friend's buildings drawn by the village's own building
// manager, an attack target over each building that shows a model other than its slot's
// child 0, damage markers, the player's charge count and the raid's purse. A hit is spent
// here; the friend's record is changed by the game root. The window sits on the game root's
// canvas and outlives scene loads; its scene-level references come with each fresh scene.
//
// The purse shows every hit's coins at once, but pays a hit's coins only once the friend's
// record holding that hit has been stored: a refused write takes them back out, and coins
// of a write still unanswered when the raid ends are credited when it is stored.
//
// Each hit costs an attack charge, which the backend takes from the player's record when it
// stores the hit; meanwhile the window counts the charge as spent, and a refused hit gives
// it back.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Handles.h"
#include "records/Records.h"
#include "village/RaidScreens.h"

namespace Engine {
class Node;
struct Template;
}  // namespace Engine

class BuildingMgr;
class ExtraCoinsWatcher;
class GameRoot;
class ParticleSummoner;
class ProfilePicture;
class ShieldBreak;

class FriendCity : public FriendCityScreen {
public:
    static constexpr const char* AttackTargetTemplate = "AttackTarPfb";
    static constexpr const char* ExplosionTemplate = "ExplosionRoundFire";
    static constexpr const char* BuildingRootName = "BuildingRoot";
    static constexpr float ExplosionScale = 8;
    static constexpr Engine::Vec3 SmokeScale{10, 10, 10};
    static constexpr Engine::Vec3 SmokePosition{0, 2.2f, 4};
    // Markers of these slots are moved under the slot's shown model, unless so named.
    static constexpr const char* UnmovedMarkerName = "Image (2)";

    int32_t areaID = 0;
    GameRoot* gameRoot = nullptr;  // none: the game root alive now
    // Scene-level: a fresh manager and slot root come with every load of "MainCity".
    Engine::ComponentRef<BuildingMgr> buildingMgr;
    // A copy of the player's record as RefreshUI last read it.
    std::optional<PlayerData> mPlayerData;
    // The slots: child i is slot i, its children are the slot's models.
    Engine::NodeRef buildingRoot;
    Engine::Node* attackTarCtt = nullptr;
    // Child i belongs to slot i; marker j of a slot stands for level j + 2. Set by the scene.
    Engine::NodeRef breakUiCtt;
    Engine::Node* txtChargeNum = nullptr;
    // Slot → brokenness and slot → level of the friend's buildings in areaID; none when the
    // friend's record has no such area.
    std::optional<std::map<int32_t, int32_t>> nowBreakData;
    std::optional<std::map<int32_t, int32_t>> nowBuildingData;
    ShieldBreak* shieldBreak = nullptr;  // on the shield-break node
    Engine::Node* txtAddCoin = nullptr;
    const Engine::Template* shieldSmokeTemplate = nullptr;
    ParticleSummoner* particleSummoner = nullptr;
    // The friend-coin float, set back to the friend's coins on each visit so that arriving
    // shows no change.
    ExtraCoinsWatcher* friendCoinsFloat = nullptr;
    ProfilePicture* friendPicture = nullptr;  // shows the visited friend's picture
    int32_t addCoin = 0;
    Engine::NodeRef childSmoke;

    // The visited friend's record: the game root's friendDt.
    const PlayerData* friendData() const;

    void InitFriendCity(int32_t areaId, const PlayerData& pd) override;
    void RefreshUI() override;
    void AddCoin(int32_t num);
    // Spends a charge on a hit and adds its coins to the purse; the returned call settles both
    // once the backend has answered the write that holds the hit.
    std::function<void(bool stored)> HoldHit(int32_t coins) override;
    // The charges left for this visit: the player's, less those of hits the backend has not
    // yet taken from the player's record.
    int32_t ChargesLeft() const;
    void AddBreakLvl(int32_t pos);
    // The first switched-on model of the slot; none without one.
    Engine::Node* GetTransById(int32_t pos) const;
    void PlayBoomEft(int32_t pos);
    void RefreshBreak(int32_t pos) override;
    // Every slot and marker redrawn from the friend's record (after a refused hit).
    void RefreshAllBreaks() override;
    void AddAttTarUI();
    void AddBreakUi();
    // The end of a raid: the purse is paid, friend mode ends.
    void BtnBackFun() override;

protected:
    void OnBeforeDestroy() override {}

private:
    struct PendingHit {
        int32_t coins = 0;
        bool paidOut = false;  // the raid ended before the write was answered
        bool settled = false;
    };

    GameRoot* Root() const;
    void ReadBreakData();
    void Forget(const std::shared_ptr<PendingHit>& hit);

    std::vector<std::shared_ptr<PendingHit>> pendingHits;
    // What this visit's hits leave of the charges; none before the first.
    std::optional<int32_t> chargesAfterHits;
};
