/*
 * Shows the player's village and keeps its four counters in step with the cached record.
 * InitMainCity looks up the scene's building manager, so the scene has to be loaded first, and it
 * sets the area that Refresh uses later. RefreshPropsShow writes the counter texts and renews the
 * copied record together, and Update compares that copy with the cache to decide whether to call
 * it. The remaining methods place the hammer effect and open other windows, whose pointers may be
 * unset.
 */
#include "village/MainCity.h"

#include <tuple>

#include "cloud/DataInterface.h"
#include "cloud/FirebaseController.h"
#include "engine/GameLog.h"
#include "engine/Guard.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "presentation/swordShineFX.h"
#include "village/BuildingMgr.h"
#include "village/GameRoot.h"
#include "village/PlayerInfoWnd.h"
#include "village/RaidScreens.h"

namespace {
constexpr const char* BuildingRootName = "BuildingRoot";
constexpr const char* CanvasName = "Canvas";
constexpr const char* HammerTemplate = "HammerEff";

void NotYetWired(const char* opener, const char* window) {
    Engine::GameLog().Warning(std::string("MainCity.") + opener + ": the " + window + " is not part of this build yet");
}
}  // namespace

void MainCity::InitMainCity(const PlayerData& pd) {
    Show();
    playerData = pd;
    areaID = pd.areaLevel;
    gameRoot = GameRoot::instance();
    Engine::Runtime& runtime = GetRuntime();
    Engine::Node* mgrNode = runtime.FindByName(BuildingRootName);
    // Looked up anew on each call, because the manager belongs to the scene while this window
    // outlasts it.
    buildingMgr = mgrNode ? mgrNode->GetComponent<BuildingMgr>() : nullptr;
    if (BuildingMgr* mgr = buildingMgr.Get()) {
        mgr->InitMgr(areaID);
        mgr->InitScene(areaID);
        mgr->RefreshScene(areaID);
    } else {
        runtime.GetLog().Error(
            "MainCity: no BuildingMgr on a node named \"BuildingRoot\"; build the "
            "\"MainCity\" scene before InitMainCity");
    }
    // This window survives scene loads, so the overlay of an earlier visit can still be showing
    // when the village is built again.
    if (changeToFriend && changeToFriend->ActiveInHierarchy()) changeToFriend->SetActive(false);
    RefreshPropsShow();
    // The activity mark is bookkeeping: whatever it throws, the village stays built.
    Engine::GuardedCall(
        runtime.GetLog(), [] { return "MainCity.InitMainCity (SetUserActivities)"; },
        [] { FirebaseController::instance().SetUserActivities(); });
}

void MainCity::Refresh() {
    gameRoot = GameRoot::instance();
    if (BuildingMgr* mgr = buildingMgr.Get()) mgr->RefreshScene(areaID);
    RefreshPropsShow();
}

void MainCity::RefreshPropsShow() {
    const std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData();
    // Without a cached record the texts and the copy stay as they were.
    if (!record) return;
    // The copy is what Update compares against; were it not renewed here, Update would redraw the
    // counters on every frame after a change.
    playerData = *record;
    SetString(txtCoinNum, record->coin);
    SetString(txtChargeNum, record->charge);
    SetString(txtShieldNum, record->shield);
    SetString(txtEnergyNum, record->energy);
}

void MainCity::Update() {
    const GameRoot* root = GameRoot::instance();
    // The counters stand still during a visit to a friend. The copy keeps its old values
    // meanwhile, so the first frame after the visit catches up.
    if (!root || !root->hasInitialized || root->IsInFriendMode) return;
    const std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData();
    if (!record) return;
    // std::tie holds references, so the lambda has to take the record by reference; a by-value
    // parameter would leave them dangling.
    const auto counted = [](const PlayerData& pd) { return std::tie(pd.coin, pd.charge, pd.shield, pd.energy); };
    // With 100 coins in the copy and 150 in the cache the tuples differ and the texts are redrawn;
    // on the next frame they are equal again. An empty copy counts as a difference.
    if (!playerData || counted(*playerData) != counted(*record)) RefreshPropsShow();
}

void MainCity::AddBuildingLvl(int32_t area, int32_t pos) {
    if (BuildingMgr* mgr = buildingMgr.Get()) mgr->RefreshBuildingByIdx(area, pos);
}

Engine::Node* MainCity::GetHammerEff(Engine::Vec3 pos) {
    Engine::Node* hammer = GetNodeFromPool(HammerTemplate);
    if (!hammer) return nullptr;  // the engine has named the missing template
    Engine::Node* canvas = GetRuntime().FindByName(CanvasName);
    // The parent is set before the position, because the position is local to it.
    if (canvas) hammer->SetParent(canvas);
    // Moves the origin from the bottom left corner to the centre: (540, 960) becomes (0, 0) and
    // (0, 0) becomes (-540, -960). The z of pos is dropped.
    hammer->SetLocalPosition({pos.x - CanvasHalfWidth, pos.y - CanvasHalfHeight, 0});
    // Activated last, so the hammer already stands in its place when its removal time starts to
    // run.
    hammer->SetActive(true);
    return hammer;
}

void MainCity::OpenShopWnd() {
    if (gameRoot) gameRoot->OpenShopWnd();
}

void MainCity::OpenDrowWnd() {
    if (!gameRoot) return;
    gameRoot->OpenDrowWnd();
    DataInterface* data = DataInterface::instance();
    // The window is open by now; without a data interface only the spin event is left out.
    if (!data) return;
    data->FacebookSpinEvent(data->playerId.value_or(""), FirebaseController::instance().email);
}

void MainCity::OpenAddEnergyWnd() {
    if (!addEnergyWnd) return NotYetWired("OpenAddEnergyWnd", "energy window");
    addEnergyWnd->Show();
}

void MainCity::OpenPlayerInfoWnd() {
    if (playerInfoWnd) playerInfoWnd->OpenWnd();
}

void MainCity::OpenLstWnd() {
    if (!friendListWnd) return NotYetWired("OpenLstWnd", "friend list");
    friendListWnd->OpenWnd();
}

void MainCity::OpenTaskWnd() {
    if (taskWndNode) taskWndNode->SetActive(true);
}

void MainCity::CloseTaskWnd() {
    if (taskWndNode) taskWndNode->SetActive(false);
}

// The action is handed to the sword's effect and not called here. If the overlay or the effect is
// missing, an error is logged and the action is dropped.
void MainCity::OpenChangeToFriend(std::function<void()> action) {
    if (!changeToFriend) {
        GetRuntime().GetLog().Error("MainCity: no changeToFriend overlay; set it in the scene builder");
        return;
    }
    changeToFriend->SetActive(true);
    if (auto* sword = changeToFriend->GetComponentInChildren<swordShineFX>(true)) {
        sword->InitFX(std::move(action));
    } else {
        GetRuntime().GetLog().Error("MainCity: changeToFriend holds no swordShineFX; add one to its sword");
    }
}
