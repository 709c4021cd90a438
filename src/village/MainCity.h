#pragma once
// The village window: builds the village view from a record, shows the four counters, opens
// the other windows, places the hammer effect and starts the visit transition. It lives under
// the game root's object, so its fields outlast scene loads; InitMainCity renews them. The
// counters follow the signed-in player's cached record from frame to frame.
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/Handles.h"
#include "engine/Math.h"
#include "framework/StageActorSimplify.h"
#include "records/Records.h"

class BuildingMgr;
class GameRoot;
class PlayerInfoWnd;
class FriendListWnd;
class TaskWnd;

class MainCity : public Lumenkit::StageActorSimplify {
public:
    // Hammer placement assumes a 1080 x 1920 canvas with its origin at the centre.
    static constexpr float CanvasHalfWidth = 540;
    static constexpr float CanvasHalfHeight = 960;

    // Scene-level: a fresh manager comes with every load of "MainCity".
    Engine::ComponentRef<BuildingMgr> buildingMgr;
    GameRoot* gameRoot = nullptr;
    // A copy of the record last shown: the cached one may be replaced at any time.
    std::optional<PlayerData> playerData;
    int32_t areaID = 0;
    Engine::Node* txtCoinNum = nullptr;
    Engine::Node* txtChargeNum = nullptr;
    Engine::Node* txtShieldNum = nullptr;
    Engine::Node* txtEnergyNum = nullptr;
    Engine::Node* changeToFriend = nullptr;
    FriendListWnd* friendListWnd = nullptr;
    Engine::Node* taskWndNode = nullptr;
    TaskWnd* taskWnd = nullptr;
    PlayerInfoWnd* playerInfoWnd = nullptr;
    // The energy window (an AddEnergyWnd, whose opening is showing it).
    Lumenkit::StageActorSimplify* addEnergyWnd = nullptr;

    void InitMainCity(const PlayerData& pd);
    void Refresh();
    void RefreshPropsShow();
    void AddBuildingLvl(int32_t area, int32_t pos);
    // pos: screen pixels, origin bottom left. Returns the hammer node (none without the template).
    Engine::Node* GetHammerEff(Engine::Vec3 pos);

    void OpenShopWnd();
    void OpenDrowWnd();
    void OpenAddEnergyWnd();
    void OpenPlayerInfoWnd();
    void OpenLstWnd();
    void OpenTaskWnd();
    void CloseTaskWnd();
    void OpenChangeToFriend(std::function<void()> action);

protected:
    // The counters follow the cached record whoever changed it: a friend's raid or a
    // reviewer's gift arriving through the subscription shows on the next frame.
    void Update() override;
    void OnBeforeDestroy() override {}
};
