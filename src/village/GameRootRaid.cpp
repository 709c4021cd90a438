// The game root's raid mode: the visit, the friend's village, hits, and the way home.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "cloud/DataInterface.h"
#include "cloud/FirebaseController.h"
#include "common/BuildingConfig.h"
#include "engine/GameLog.h"
#include "engine/Node.h"
#include "framework/RFrameWork.h"
#include "presentation/GameSounds.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"
#include "village/RaidCharge.h"
#include "village/RaidScreens.h"
#include "village/ResSvc.h"

namespace {

using Engine::GameLog;

constexpr const char* UnknownFriendTip = "That friend's village cannot be visited right now.";

// Whether the cache still holds the raid's view of the friend that `written` was.
bool SameRaidState(const PlayerData& a, const PlayerData& b) {
    // These are the fields a hit changes: FriendUseShield lowers the shield, AddBreakenLevel the
    // coins and raises the brokenness. Records that differ elsewhere, in the name say, still count
    // as the same.
    return a.coin == b.coin && a.shield == b.shield &&
           GameRoot::GetBrokenessDictionary(a) == GameRoot::GetBrokenessDictionary(b);
}

}  // namespace

void GameRoot::LoadFriendScene(const std::string& playerId) {
    if (!mainCity) {
        GameLog().Error("GameRoot.LoadFriendScene: no village window is set in the scene; nothing is visited");
        return;
    }
    // A visit is for one hit per charge, and the backend takes the charge with the hit.
    if (!RaidCharge::PlayerHasCharge()) {
        GameLog().Info("GameRoot.LoadFriendScene: the player holds no attack charge; nothing is visited");
        Lumenkit::RFrameWork::Instance()->AddTips(RaidCharge::NoChargeTip);
        // Cleared on refusal, or the next visit to a chosen friend would show the attack window as
        // if it were a random one.
        IsRandomAttack = false;
        return;
    }
    GameSounds::Play(GameSounds::Whoosh);
    // The continuation runs later, when the game root may be gone; the reference then gives null
    // and the visit is dropped.
    Engine::ComponentRef<GameRoot> self = this;
    mainCity->OpenChangeToFriend([self, playerId] {
        if (GameRoot* root = self.Get()) root->VisitFriend(playerId);
    });
}

void GameRoot::VisitFriend(const std::string& playerId) {
    const ResSvc* svc = ResSvc::Instance();
    const std::shared_ptr<PlayerData> f = svc ? svc->GetFriendDataById(playerId) : nullptr;
    // For a visit that does not take place. VisitUnderWay reads the change-over's active state, so
    // leaving it active would keep reporting a visit.
    auto endChangeOver = [this] {
        IsRandomAttack = false;
        if (mainCity && mainCity->changeToFriend) mainCity->changeToFriend->SetActive(false);
    };
    if (!f) {
        GameLog().Warning("GameRoot.LoadFriendScene: no record of player " + playerId +
                          " is cached; the friend's village is not visited");
        Lumenkit::RFrameWork::Instance()->AddTips(UnknownFriendTip);
        endChangeOver();
        return;
    }
    SetString(friendName, f->playerName.value_or(""));
    // Only a friend at area level 0 is loaded. At another level the change-over ends, friend mode
    // stays off and friendDt is not touched.
    if (f->areaLevel == 0) {
        // The flag and the copy are set before the load is requested, so both are ready when the
        // scene comes up after this frame.
        IsInFriendMode = true;
        friendDt = *f;
        LoadScene("MainCity");
        if (IsRandomAttack) {
            IsRandomAttack = false;
            if (attackFriendWnd) attackFriendWnd->Show();
        }
    } else {
        endChangeOver();
    }
    viewFriendId = f->playerId;
}

void GameRoot::RefreshFriendScene(int32_t areaId, const PlayerData& friendRecord) {
    if (swordGraphic) swordGraphic->SetActive(false);
    // The village window's counters and openers act on the own village: away while visiting.
    if (mainCity) mainCity->Hide();
    if (!friendCity) {
        GameLog().Error("GameRoot.RefreshFriendScene: no friend city window is set in the scene");
        return;
    }
    friendCity->Show();
    friendCity->InitFriendCity(areaId, friendRecord);
}

void GameRoot::FriendUseShield() {
    if (!friendDt) return GameLog().Warning("GameRoot.FriendUseShield: no friend is being visited");
    // Copied before the change, as WriteFriendHit needs the earlier state to undo a refused write.
    const PlayerData before = *friendDt;
    friendDt->shield = friendDt->shield - 1;
    // A blocked hit earns nothing, hence 0. HoldHit hands back the function that will hear whether
    // the write was stored; without a friend city it is empty, and WriteFriendHit then skips it.
    WriteFriendHit(before, friendCity ? friendCity->HoldHit(0) : std::function<void(bool)>());
}

// Changes friendDt and the view at once and asks the backend afterwards; WriteFriendHit takes the
// change back if the write is refused.
void GameRoot::AddBreakenLevel(int32_t area, int32_t pos, int32_t level) {
    if (!friendDt) return GameLog().Warning("GameRoot.AddBreakenLevel: no friend is being visited");
    Building* slot = Slot(*friendDt, area, pos);
    if (!slot) {
        GameLog().Error("GameRoot.AddBreakenLevel: the friend's record has no slot " + std::to_string(pos) +
                        " in area " + std::to_string(area));
        return;
    }
    const PlayerData before = *friendDt;
    // Summed in 64 bits and clamped, so a slot already at the 32-bit maximum stays there instead
    // of overflowing.
    slot->brokenness =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{slot->brokenness} + level, INT32_MIN, INT32_MAX));
    // Must follow the rise above: GetAttackCoin reads the new brokenness from friendDt, so a first
    // hit with level 1 on an intact slot is priced at brokenness 1, not 0.
    const BuildingCfgPtr row = GetAttackCoin(area, pos);
    // The backend prices the hit alike (common/BuildingConfig.h); no row pays nothing.
    const int32_t c = row ? Common::RaidCoinsOf(row->coinCost) : 0;
    // With c at 50, 120.7 coins become 70 and 30 coins become 0.
    friendDt->coin = std::max(0.0, std::trunc(friendDt->coin - c));
    std::function<void(bool)> settle;
    if (friendCity) settle = friendCity->HoldHit(c);
    if (c > 0) GameSounds::Play(GameSounds::Coins);
    if (friendCity) friendCity->RefreshBreak(pos);
    WriteFriendHit(before, std::move(settle));
}

BuildingCfgPtr GameRoot::GetAttackCoin(int32_t area, int32_t pos) const {
    const ResSvc* svc = ResSvc::Instance();
    const std::vector<BuildingCfgPtr> rows = svc ? svc->GetBldCfgByPos(area, pos) : std::vector<BuildingCfgPtr>{};
    if (rows.empty()) {
        GameLog().Error("GameRoot.GetAttackCoin: the building configuration has no row for slot " +
                        std::to_string(pos) + " of area " + std::to_string(area));
        return nullptr;
    }
    // Outside a visit there is no friend to read, so the slot is priced as unbroken.
    const int32_t k = friendDt ? GetBreakenLvlByPos(area, pos, *friendDt) : 0;
    const size_t index = Common::RaidRowIndex(rows.size(), k);
    // A difference means that the index was moved to fit the rows: with 3 rows and brokenness 5,
    // the last row, 2, sets the price.
    if (static_cast<int64_t>(index) != k) {
        GameLog().Info("GameRoot.GetAttackCoin: brokenness " + std::to_string(k) + " is beyond the rows; row " +
                       std::to_string(index) + " prices the hit");
    }
    return rows[index];
}

void GameRoot::SaveFriendDtToLocal(const std::string& /*friendId*/) {
    if (!friendDt) return;
    // Sends a copy, so later hits on friendDt do not alter the record already handed over.
    FirebaseController::instance().UpdateFirebaseFriendData(std::make_shared<PlayerData>(*friendDt));
}

void GameRoot::WriteFriendHit(const PlayerData& before, std::function<void(bool stored)> stored) {
    if (!friendDt) return;
    // The state as sent, kept for the answer: it is what the cache and friendDt are compared with
    // before anything is undone.
    auto written = std::make_shared<PlayerData>(*friendDt);
    Engine::ComponentRef<GameRoot> self = this;
    FirebaseController::instance().UpdateFirebaseFriendData(
        written, [self, written, before, stored = std::move(stored)](const Cloud::BackendStatus& status) {
            if (!status.Ok()) {
                const std::string id = written->playerId.value_or("");
                GameLog().Warning("a raid's hit on " + id + " was not stored (" + status.error +
                                  "); it is undone and pays nothing");
                if (DataInterface* data = DataInterface::instance()) {
                    auto entry = data->playerDataDict.find(id);
                    // Undone only while the entry still shows this hit. If a notification has
                    // brought another state in the meantime, that newer record stays.
                    if (entry != data->playerDataDict.end() && entry->second && SameRaidState(*entry->second, *written))
                        entry->second = std::make_shared<PlayerData>(before);
                }
                GameRoot* root = self.Get();
                // The same test for the view: once a further hit or another visit has changed
                // friendDt, putting the older copy back would wipe that out.
                if (root && root->friendDt && SameRaidState(*root->friendDt, *written)) {
                    root->friendDt = before;
                    if (root->IsInFriendMode && root->friendCity) root->friendCity->RefreshAllBreaks();
                }
            }
            // Called last and for both outcomes, so the cache and the view are already settled
            // when the raid's purse hears the result.
            if (stored) stored(status.Ok());
        });
}

void GameRoot::OutFriendMode() {
    // Cleared before the load is requested, so the scene that comes up after this frame finds
    // friend mode off. friendDt and viewFriendId keep their last values.
    IsInFriendMode = false;
    if (areaID == 0) LoadScene("MainCity");
}

void GameRoot::GoBackToVillageFromAttacking() {
    if (friendCity) friendCity->BtnBackFun();
}

void GameRoot::AttackRandomFriend() {
    if (attackFriendWnd) attackFriendWnd->AttackRandomFriend();
}

bool GameRoot::VisitUnderWay() const {
    // Two signs cover one visit: the change-over's node is active before VisitFriend has run, and
    // IsInFriendMode takes over once the friend's record is accepted.
    return IsInFriendMode || (mainCity && mainCity->changeToFriend && mainCity->changeToFriend->ActiveSelf());
}

void GameRoot::SetProfilePicture(const std::string& s) {
    const std::shared_ptr<PlayerData> record = Record();
    // The picture address lives in the cached record, so without one there is nothing to change or
    // save.
    if (!record) {
        GameLog().Warning("GameRoot.SetProfilePicture: no record of a signed-in player is cached; sign in first");
        return;
    }
    record->PPURL = s;
    SaveToFirebase();
}
