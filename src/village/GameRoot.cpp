/*
 * Applies the village's rules to the signed-in player's record and keeps the screens in step with
 * it. One instance survives scene loads; the windows and the city it refers to are optional and
 * are tested before use. Changes follow one path: fetch the cached record with Record(), alter it
 * in place, refresh what shows it and save through SaveToFirebase. Levels and damage of a single
 * building are reached through Slot(), which checks the bounds. EnterGameFromLogin raises
 * hasInitialized, which the per-frame watchers wait for.
 */
#include "village/GameRoot.h"

#include "records/Village.h"
#include <algorithm>
#include <cstdint>

#include "cloud/FirebaseController.h"
#include "engine/GameLog.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "framework/RFrameWork.h"
#include "presentation/BuildingFX.h"
#include "presentation/GameSounds.h"
#include "village/BuildingMgr.h"
#include "village/DamageUIController.h"
#include "village/MainCity.h"
#include "village/RaidScreens.h"
#include "village/ResSvc.h"
#include "village/ShopWnd.h"

namespace {

using Engine::GameLog;

// Counts come from the database and may sit at the ends of their range; a step past an end
// stays there instead of wrapping round to the other sign.
int32_t SaturatingAdd(int32_t value, int64_t step) {
    const int64_t sum = static_cast<int64_t>(value) + step;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Refusals name the operation and the fix; they are no player message.
void NoRecord(const char* operation) {
    GameLog().Warning(std::string("GameRoot.") + operation +
                      ": no record of a signed-in player is cached; sign in before changing the village");
}

}  // namespace

GameRoot* GameRoot::instance() { return _instance.Get(); }

void GameRoot::Awake() {
    // A login scene loaded again must not make a second root beside the kept one.
    if (GameRoot* kept = instance(); kept && kept != this && !kept->GetNode()->IsLeaving()) {
        GameLog().Warning("GameRoot: one exists already and stays; this copy's node is removed");
        GetRuntime().Destroy(GetNode());
        // Leaving here keeps _instance on the first root and skips InitGameRoot for the copy. A
        // kept root whose node is already leaving does not count, so the new one takes over.
        return;
    }
    _instance = this;
    GetNode()->DontDestroyOnLoad();
    InitGameRoot();
}

void GameRoot::InitGameRoot() {
    if (ResSvc* svc = GetNode()->GetComponent<ResSvc>()) {
        svc->InitSvc();
    } else {
        GameLog().Error("GameRoot: no ResSvc on the game root's node; add one in the scene builder");
    }
    buildingFX = GetNode()->GetComponent<BuildingFX>();
}

void GameRoot::LoadScene(const std::string& sceneName) { Engine::Runtime::Current().LoadScene(sceneName); }

void GameRoot::EnterGameFromLogin() {
    GameRoot* root = instance();
    if (!root) {
        GameLog().Error("LoadScene: no game root exists; the login scene must create the GameRoot object");
        return;
    }
    LoadScene("MainCity");
    // Raised once the scene load has been requested; until then the repair marks and counter
    // labels skip their frames.
    root->hasInitialized = true;
}

void GameRoot::RefreshScene() {
    // In friend mode the player's own village is neither redrawn nor saved here, and without
    // friend data the call does nothing.
    if (IsInFriendMode) {
        if (friendDt) RefreshFriendScene(friendDt->areaLevel, *friendDt);
        return;
    }
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) {
        NoRecord("RefreshScene");
        return;
    }
    if (mainCity) mainCity->InitMainCity(*record);
    if (shopWnd) shopWnd->InitWnd();
    if (drawWndOps.InitWnd) drawWndOps.InitWnd();
    if (friendCity) friendCity->Hide();
    SaveToFirebase();
}

void GameRoot::RefreshBuildings() {
    BuildingMgr* mgr = mainCity ? mainCity->buildingMgr.Get() : nullptr;
    if (!mgr) return;
    for (int32_t p = 0; p < Village::SlotCount; ++p) mgr->RefreshBuildingByIdx(Village::AreaIndex, p);
}

void GameRoot::OpenShopWnd() {
    if (shopWnd) shopWnd->OpenWnd();
}

void GameRoot::OpenDrowWnd() {
    if (!drawWndOps.OpenWnd) return GameLog().Warning("GameRoot.OpenDrowWnd: no spin window is set in the scene");
    drawWndOps.OpenWnd();
}

void GameRoot::HideDrowWndAttack() {
    if (drawWndOps.CloseWnd) drawWndOps.CloseWnd();
}

void GameRoot::CloseDrowWnd() {
    if (mainCity) mainCity->Show();
}

void GameRoot::OpenAttackerWnd() {
    if (!attackFriendWnd) return GameLog().Warning("GameRoot.OpenAttackerWnd: no attacker window is set in the scene");
    attackFriendWnd->OpenWnd();
}

int32_t GameRoot::GetNowArea() const { return mainCity ? mainCity->areaID : 0; }

void GameRoot::CloseWindows() {
    Engine::Node* canvas = GetNode()->FindChild("Canvas");
    if (!canvas) return;
    for (int i = 0; i < canvas->ChildCount(); ++i) {
        Engine::Node* window = canvas->Child(i);
        // Windows are matched by node name, so renaming a canvas child in the scene decides
        // whether it stays open on sign-out.
        if (std::find(keptOnSignOut.begin(), keptOnSignOut.end(), window->Name()) == keptOnSignOut.end())
            window->SetActive(false);
    }
}

void GameRoot::AddCoins(double num) {
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) return NoRecord("AddCoins");
    record->coin += num;
    if (mainCity) SetString(mainCity->txtCoinNum, record->coin);
    SaveToFirebase();
}

bool GameRoot::UseCoin(double num) {
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) {
        NoRecord("UseCoin");
        return false;
    }
    // Written as a negated <= so that NaN on either side is refused: the test `num > record->coin`
    // would be false for it and let the spending through.
    if (!(num <= record->coin)) return false;
    record->coin -= num;
    if (mainCity) mainCity->RefreshPropsShow();
    SaveToFirebase();
    return true;
}

void GameRoot::AddEnergy(int32_t num) {
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) return NoRecord("AddEnergy");
    record->energy = SaturatingAdd(record->energy, num);
    // The cap also pulls down a record that was already above it: with a cap of 50 and 60 stored,
    // adding 1 leaves 50.
    if (record->energy > energyCap) record->energy = energyCap;
    if (mainCity) SetString(mainCity->txtEnergyNum, record->energy);
    SaveToFirebase();
}

// Fills the record's energy up to energyCap; the cap itself does not change.
void GameRoot::SetEnergyCap() {
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) return NoRecord("SetEnergyCap");
    record->energy = energyCap;
    if (mainCity) SetString(mainCity->txtEnergyNum, record->energy);
    SaveToFirebase();
}

void GameRoot::AddShield(int32_t num) {
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) return NoRecord("AddShield");
    record->shield = SaturatingAdd(record->shield, num);
    if (record->shield > shieldCap) record->shield = shieldCap;
    if (mainCity) SetString(mainCity->txtShieldNum, record->shield);
    SaveToFirebase();
}

// Words the part of a payment that was lost. Shields with cap 3, num 2 and lost 1 give "Shields
// are full at 3: 1 of 2 shields could not be added."; with lost 2 the "1 of " drops out. Empty
// text means there is nothing to tell.
std::string GameRoot::CapTip(bool shields, int32_t cap, int32_t num, int32_t lost) {
    if (lost <= 0 || num <= 0) return "";
    std::string tip = std::string(shields ? "Shields are full at " : "Energy is full at ") + std::to_string(cap) + ": ";
    if (lost < num) tip += std::to_string(lost) + " of ";
    tip += std::to_string(num);
    if (shields)
        tip += num == 1 ? " shield" : " shields";
    else
        tip += " energy";
    return tip + " could not be added.";
}

namespace {

// What of a payment of `num` the cap kept out, from the value before and after it.
int32_t KeptOut(int32_t num, int32_t before, int32_t after) {
    // A payment can lower a value that was above its cap, so the difference may be negative and
    // then counts as nothing added. With 60 before, a cap of 50 and a payment of 5, the difference
    // is -10 and all 5 were kept out.
    const int64_t added = std::clamp<int64_t>(static_cast<int64_t>(after) - before, 0, num);
    return static_cast<int32_t>(num - added);
}

void TellCapped(const std::string& tip) {
    if (tip.empty()) return;
    if (auto* tips = Lumenkit::RFrameWork::Instance()) tips->AddTips(tip);
}

}  // namespace

void GameRoot::PayEnergy(int32_t num) { PayCapped(false, num); }

void GameRoot::PayShield(int32_t num) { PayCapped(true, num); }

// Measures the loss instead of predicting it: AddShield or AddEnergy applies the cap, and the
// values before and after are compared.
void GameRoot::PayCapped(bool shields, int32_t num) {
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) return NoRecord(shields ? "PayShield" : "PayEnergy");
    // Copied before the Add call, which changes the cached record in place.
    const int32_t before = shields ? record->shield : record->energy;
    if (shields) {
        AddShield(num);
    } else {
        AddEnergy(num);
    }
    // Fetched again, so that the value compared belongs to the record cached after the save.
    const std::shared_ptr<PlayerData> now = Record();
    if (!now) return;
    const int32_t after = shields ? now->shield : now->energy;
    TellCapped(CapTip(shields, shields ? shieldCap : energyCap, num, KeptOut(num, before, after)));
}

// Charges have no cap but the 32-bit range, so there is no lost part to report as with energy and
// shields.
void GameRoot::AddCharge(int32_t num) {
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) return NoRecord("AddCharge");
    record->charge = SaturatingAdd(record->charge, num);
    if (mainCity) SetString(mainCity->txtChargeNum, record->charge);
    SaveToFirebase();
}

bool GameRoot::UseCharge(int32_t num) {
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) {
        NoRecord("UseCharge");
        return false;
    }
    if (record->charge < num) return false;
    // Widened before the sign is turned, because the negative of -2147483648 does not fit in 32
    // bits.
    record->charge = SaturatingAdd(record->charge, -static_cast<int64_t>(num));
    if (mainCity) mainCity->RefreshPropsShow();
    if (friendCity) friendCity->RefreshUI();
    SaveToFirebase();
    return true;
}

// Pays one reward by its type. Coins and stars are written straight to the record and rely on the
// save and refresh after the switch; charges, shields and energy go through methods that also save
// and update their own label. An unknown type pays nothing and plays no sound, but still saves and
// refreshes.
void GameRoot::AddProp(int32_t typeId, int32_t num) {
    switch (typeId) {
        case 1:
            if (const auto record = Record()) record->coin += num;
            break;
        case 2:
            if (const auto record = Record()) record->star = SaturatingAdd(record->star, num);
            break;
        case 3:
            AddCharge(num);
            break;
        case 4:
            PayShield(num);
            break;
        case 5:
            PayEnergy(num);
            break;
        case 6:
            if (const auto record = Record()) record->coin += num;
            // `num` counts only the coins of this type: 500 pays 500 coins, one energy and one
            // shield. A full energy or shield bar brings its own tip.
            PayEnergy(1);
            PayShield(1);
            break;
        default:
            break;
    }
    SaveToFirebase();
    if (mainCity) mainCity->RefreshPropsShow();
    if (typeId >= 1 && typeId <= 6) GameSounds::Play(GameSounds::Reward);
}

void GameRoot::ResetPlayerName(const std::string& strName) {
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) return NoRecord("ResetPlayerName");
    record->playerName = strName;
    SaveToFirebase();
}

void GameRoot::SaveToFirebase() { FirebaseController::instance().UpdateFirebaseData(); }

// Looks the root up itself, so an address that arrives when none exists is dropped with a warning.
void GameRoot::ReceiveUploadImageURL(const std::string& address) {
    if (GameRoot* root = instance()) {
        root->uploadImageURL = address;
    } else {
        GameLog().Warning("a photo's download address arrived with no game root to take it; the photo is not filed");
    }
}

// 0 stands for a missing record or slot as well as for a stored 0; callers cannot tell these
// apart.
int32_t GameRoot::GetBuildingLvlByPos(int32_t area, int32_t pos) const {
    const std::shared_ptr<PlayerData> record = Record();
    return record ? GetBuildingLvlByPos(area, pos, *record) : 0;
}

int32_t GameRoot::GetBuildingLvlByPos(int32_t area, int32_t pos, const PlayerData& pd) {
    const Building* slot = Slot(pd, area, pos);
    return slot ? slot->level : 0;
}

int32_t GameRoot::GetBreakenLvlByPos(int32_t area, int32_t pos) const {
    const std::shared_ptr<PlayerData> record = Record();
    return record ? GetBreakenLvlByPos(area, pos, *record) : 0;
}

int32_t GameRoot::GetBreakenLvlByPos(int32_t area, int32_t pos, const PlayerData& pd) {
    const Building* slot = Slot(pd, area, pos);
    return slot ? slot->brokenness : 0;
}

namespace {

// `field` is a pointer to a member of Building, which lets levels and brokenness share one walk
// over the record.
template <class Field>
GameRoot::SlotTable Tabulate(const PlayerData& d, Field field) {
    GameRoot::SlotTable table;
    if (!d.areas) return table;
    for (size_t a = 0; a < d.areas->size(); ++a) {
        // Taken before the test for buildings, so an area without any still gets an entry, with an
        // empty inner table.
        auto& inner = table[static_cast<int32_t>(a)];
        const auto& buildings = (*d.areas)[a].buildings;
        if (!buildings) continue;
        for (size_t p = 0; p < buildings->size(); ++p) inner[static_cast<int32_t>(p)] = (*buildings)[p].*field;
    }
    return table;
}

}  // namespace

GameRoot::SlotTable GameRoot::GetBuildingLevelsDictionary(const PlayerData& d) { return Tabulate(d, &Building::level); }

GameRoot::SlotTable GameRoot::GetBrokenessDictionary(const PlayerData& d) { return Tabulate(d, &Building::brokenness); }

// `level` is the number of levels to add, not the level to reach: 2 on a slot at level 3 gives 5.
// `buildInd` only picks where the effect plays; the slot comes from `area` and `pos`.
void GameRoot::AddBuildingLevel(int32_t area, int32_t pos, int32_t level, int32_t buildInd) {
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) return NoRecord("AddBuildingLevel");
    Building* slot = Slot(*record, area, pos);
    if (!slot) {
        GameLog().Error("GameRoot.AddBuildingLevel: the record has no slot " + std::to_string(pos) + " in area " +
                        std::to_string(area) + "; check the shop entry's configuration rows");
        return;
    }
    if (DamageUIController* damage = DamageUIController::instance.Get()) damage->SetFixing(buildInd);
    slot->level = SaturatingAdd(slot->level, level);
    // The displays follow the change to the record, so that what they read from it is the new
    // level.
    if (mainCity) mainCity->AddBuildingLvl(area, pos);
    // The shop stays open on the new levels and prices, for the next upgrade.
    if (shopWnd && shopWnd->GetNode()->ActiveInHierarchy()) shopWnd->RefreshWndByLevel();
    SaveToFirebase();
}

// Takes no coins and redraws nothing: the repair mark goes out by itself, since
// DamageUIController::Update reads the record every frame.
void GameRoot::FixBuilding(int32_t i) {
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) return NoRecord("FixBuilding");
    Building* slot = Slot(*record, Village::AreaIndex, i);
    if (!slot) {
        GameLog().Error("GameRoot.FixBuilding: the record has no slot " + std::to_string(i) +
                        " in area 0; repair marks go from 0 to 5");
        return;
    }
    slot->brokenness = 0;
    SaveToFirebase();
}

namespace {

// Every slot of the village's area; none when the record has no such area.
template <class Change>
bool ForEachVillageSlot(PlayerData& pd, Change change) {
    if (!pd.areas || pd.areas->empty() || !(*pd.areas)[Village::AreaIndex].buildings) return false;
    // `change` gets each slot by reference, so the callers' lambdas edit the record itself.
    for (Building& slot : *(*pd.areas)[Village::AreaIndex].buildings) change(slot);
    return true;
}

}  // namespace

void GameRoot::SetDamaged() {
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) return NoRecord("SetDamaged");
    ForEachVillageSlot(*record, [](Building& slot) { slot.brokenness = 1; });
    SaveToFirebase();
}

void GameRoot::SetFixed() {
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) return NoRecord("SetFixed");
    ForEachVillageSlot(*record, [](Building& slot) { slot.brokenness = 0; });
    SaveToFirebase();
}

// Puts the slots back to level 1, which still shows a building where 0 would show none; brokenness
// stays as it is.
void GameRoot::ResetBuildings() {
    const std::shared_ptr<PlayerData> record = Record();
    if (!record) return NoRecord("ResetBuildings");
    ForEachVillageSlot(*record, [](Building& slot) { slot.level = 1; });
    RefreshBuildings();
    SaveToFirebase();
}

std::shared_ptr<PlayerData> GameRoot::Record() { return FirebaseController::instance().playerData(); }

Building* GameRoot::Slot(PlayerData& pd, int32_t area, int32_t pos) {
    // Shares the bounds checks of the const overload. Dropping const is allowed because `pd` came
    // in as non-const.
    return const_cast<Building*>(Slot(static_cast<const PlayerData&>(pd), area, pos));
}

// The result points into the record's own vector: it holds only while the record is kept alive and
// that vector is not resized.
const Building* GameRoot::Slot(const PlayerData& pd, int32_t area, int32_t pos) {
    // Negative numbers are refused before the casts, which would turn -1 into a huge index.
    if (area < 0 || pos < 0 || !pd.areas || static_cast<size_t>(area) >= pd.areas->size()) return nullptr;
    const auto& buildings = (*pd.areas)[static_cast<size_t>(area)].buildings;
    if (!buildings || static_cast<size_t>(pos) >= buildings->size()) return nullptr;
    return &(*buildings)[static_cast<size_t>(pos)];
}
