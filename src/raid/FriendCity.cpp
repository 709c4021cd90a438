/*
 * Runs a visit to a friend's village: sets up the scene, lands hits on buildings and pays the
 * coins on leaving. A press on a target reaches AddBreakLvl, which either breaks the building or
 * meets the shield, through the game root that also holds the friend's data. Hits are counted
 * before the backend answers: HoldHit lowers the charges and adds the coins at once, and the
 * function it returns confirms or undoes that later. BtnBackFun pays only for answered hits and
 * leaves the rest to those functions, so a late answer can still pay after the visit.
 */
#include "raid/FriendCity.h"

#include <algorithm>
#include <string>

#include "cloud/FirebaseController.h"
#include "engine/Camera.h"
#include "engine/GameLog.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Runtime.h"
#include "framework/NumberText.h"
#include "presentation/GameSounds.h"
#include "presentation/ParticleSummoner.h"
#include "presentation/ShieldBreak.h"
#include "raid/AttackRedirectionWatcher.h"
#include "raid/AttackTarPfb.h"
#include "raid/FriendPicture.h"
#include "raid/ProfilePicture.h"
#include "village/BuildingMgr.h"
#include "village/ExtraCoinsWatcher.h"
#include "village/GameRoot.h"
#include "village/ResSvc.h"

namespace {

using Engine::GameLog;

std::string PositionText(Engine::Vec3 p) {
    using Lumenkit::NumberText;
    return "(" + NumberText(p.x) + ", " + NumberText(p.y) + ", " + NumberText(p.z) + ")";
}

}  // namespace

GameRoot* FriendCity::Root() const { return gameRoot ? gameRoot : GameRoot::instance(); }

// Points into the root's own copy of the friend, so ask again after that copy changes instead of
// keeping the pointer.
const PlayerData* FriendCity::friendData() const {
    const GameRoot* root = Root();
    return root && root->friendDt ? &*root->friendDt : nullptr;
}

// The order matters: the manager must have set up the area before its root is taken, the targets
// need that root and the models shown under it, and the break markers need the data from
// ReadBreakData.
void FriendCity::InitFriendCity(int32_t areaId, const PlayerData& pd) {
    Show();
    if (!gameRoot) gameRoot = GameRoot::instance();
    areaID = areaId;
    if (const auto record = FirebaseController::instance().playerData()) mPlayerData = *record;
    Engine::Node* mgrNode = GetRuntime().FindByName(BuildingRootName);
    buildingMgr = mgrNode ? mgrNode->GetComponent<BuildingMgr>() : nullptr;
    // Dropped first, so that without a manager no targets are built from the area of an earlier
    // visit.
    buildingRoot = Engine::NodeRef();
    if (BuildingMgr* mgr = buildingMgr.Get()) {
        mgr->InitMgr(areaID);
        mgr->InitScene(areaID);
        mgr->RefreshSceneByPd(areaID, pd);
        // The manager's own node has no slots: they hang under the area's root it found.
        if (areaID >= 0 && static_cast<size_t>(areaID) < mgr->areaCtt.size() &&
            mgr->areaCtt[static_cast<size_t>(areaID)])
            buildingRoot = mgr->areaCtt[static_cast<size_t>(areaID)]->Ref();
    } else {
        GameLog().Error("FriendCity: no BuildingMgr on a node named \"BuildingRoot\"; load \"MainCity\" first");
    }
    ReadBreakData();
    chargesAfterHits.reset();
    if (shieldBreak) shieldBreak->GetNode()->SetActive(false);
    if (friendCoinsFloat) friendCoinsFloat->refCount = friendCoinsFloat->GetCounter();
    if (friendPicture) friendPicture->SetImage(FriendPictureAddress(pd));
    RefreshUI();
    AddAttTarUI();
    AddBreakUi();
}

void FriendCity::ReadBreakData() {
    // Both tables stay unset when there is no friend or the friend has no entry for this area;
    // AddBreakUi then leaves the markers alone.
    nowBreakData.reset();
    nowBuildingData.reset();
    const PlayerData* pd = friendData();
    if (!pd) return;
    GameRoot::SlotTable broken = GameRoot::GetBrokenessDictionary(*pd);
    GameRoot::SlotTable levels = GameRoot::GetBuildingLevelsDictionary(*pd);
    if (const auto found = broken.find(areaID); found != broken.end()) nowBreakData = found->second;
    if (const auto found = levels.find(areaID); found != levels.end()) nowBuildingData = found->second;
}

void FriendCity::RefreshUI() {
    // With no record cached, the last copy is kept, and ChargesLeft falls back on it.
    if (const auto record = FirebaseController::instance().playerData()) mPlayerData = *record;
    if (mPlayerData && txtChargeNum) SetString(txtChargeNum, ChargesLeft());
    if (txtAddCoin) SetString(txtAddCoin, addCoin);
}

void FriendCity::AddCoin(int32_t num) {
    addCoin += num;
    if (txtAddCoin) SetString(txtAddCoin, addCoin);
}

int32_t FriendCity::ChargesLeft() const {
    const auto record = FirebaseController::instance().playerData();
    const int32_t held = record ? record->charge : mPlayerData ? mPlayerData->charge : 0;
    // The record may not show a held hit yet, so the lower number counts. With 5 charges in the
    // record and two hits held, chargesAfterHits is 3 and 3 is the answer; if the record drops to
    // 2, it is 2.
    return chargesAfterHits ? std::min(held, *chargesAfterHits) : held;
}

// Counts a hit as done before the backend has answered. The caller must call the returned function
// with the outcome: true keeps the hit, false gives back the charge and the coins.
std::function<void(bool stored)> FriendCity::HoldHit(int32_t coins) {
    chargesAfterHits = ChargesLeft() - 1;
    AddCoin(coins);
    auto hit = std::make_shared<PendingHit>();
    hit->coins = coins;
    pendingHits.push_back(hit);
    // A reference that can come up empty, because the answer may arrive after this city is gone.
    // The hit itself is shared with the function and outlives the city.
    Engine::ComponentRef<FriendCity> self = this;
    return [self, hit](bool stored) {
        // Only the first answer counts; a second one would give back or pay the same hit twice.
        if (hit->settled) return;
        hit->settled = true;
        FriendCity* city = self.Get();
        // While the raid lasts, a stored hit needs nothing more: its coins are already in addCoin
        // and will be paid by BtnBackFun.
        if (city && !hit->paidOut) {
            city->Forget(hit);
            if (!stored) {
                // Refused: the backend took no charge for it.
                if (city->chargesAfterHits) ++*city->chargesAfterHits;
                // Takes the coins back out of the raid's total, so 300 with a refused hit of 100
                // falls to 200.
                city->AddCoin(-hit->coins);
                city->RefreshUI();
            }
            return;
        }
        // The raid has ended meanwhile: what the backend kept is paid now.
        if (!stored || hit->coins == 0) return;
        // Goes to the root alive now and not through the city, which may no longer exist.
        if (GameRoot* root = GameRoot::instance()) root->AddProp(1, hit->coins);
    };
}

void FriendCity::Forget(const std::shared_ptr<PendingHit>& hit) {
    // Compares the shared pointers, so two hits worth the same coins are not confused. A hit that
    // is not in the list changes nothing.
    pendingHits.erase(std::remove(pendingHits.begin(), pendingHits.end(), hit), pendingHits.end());
}

void FriendCity::AddBreakLvl(int32_t pos) {
    GameRoot* root = Root();
    // Checked again here, so a caller other than the target button cannot hit without a charge
    // either.
    if (root && ChargesLeft() > 0) {
        // Hit the friend as the cache knows them now, so that the write changes only the hit.
        if (root->friendDt && root->friendDt->playerId)
            if (const ResSvc* svc = ResSvc::Instance())
                if (const auto cached = svc->GetFriendDataById(*root->friendDt->playerId)) root->friendDt = *cached;
        // A friend without loaded data counts as unshielded. Otherwise any shield above 0 stops
        // the hit: the building stays as it is and the shield is used up through the root instead.
        if (!root->friendDt || root->friendDt->shield <= 0) {
            GameSounds::Play(GameSounds::Hit);
            root->AddBreakenLevel(areaID, pos, 1);
            PlayBoomEft(pos);
        } else {
            GameSounds::Play(GameSounds::Shield);
            Engine::Node* smoke = GetRuntime().Instantiate(shieldSmokeTemplate);
            if (shieldBreak) {
                shieldBreak->explosion = smoke;
                shieldBreak->GetNode()->SetActive(true);
            }
            childSmoke = smoke ? smoke->Ref() : Engine::NodeRef();
            if (smoke) {
                // Hung under the camera before the scale and position are set, since both are
                // relative to the parent. The smoke then stays in view as the camera moves.
                if (Engine::Camera* camera = GetRuntime().MainCamera()) smoke->SetParent(camera->GetNode());
                smoke->SetLocalScale(SmokeScale);
                smoke->SetLocalPosition(SmokePosition);
            }
            root->FriendUseShield();
        }
    }
    RefreshUI();
}

// Gives the first child of the slot that is itself switched on, taken as the model shown there, or
// null when the area has no root, the slot is missing or nothing in it is on.
Engine::Node* FriendCity::GetTransById(int32_t pos) const {
    Engine::Node* slots = buildingRoot.Get();
    Engine::Node* slot = slots ? slots->Child(pos) : nullptr;
    if (!slot) return nullptr;
    for (int i = 0; i < slot->ChildCount(); ++i)
        if (slot->Child(i)->ActiveSelf()) return slot->Child(i);
    return nullptr;
}

void FriendCity::PlayBoomEft(int32_t pos) {
    Engine::Node* model = GetTransById(pos);
    if (!model) {
        GameLog().Warning("FriendCity.PlayBoomEft: slot " + std::to_string(pos) + " shows no model; no explosion");
        return;
    }
    const Engine::Vec3 at = model->Position();
    if (Engine::Node* boom = GetNodeFromPool(ExplosionTemplate)) {
        if (auto* effect = boom->GetComponentInChildren<Engine::ParticleSystem>()) effect->Play();
        boom->SetPosition(at);
        boom->SetLocalScale(Engine::Vec3::One() * ExplosionScale);
    }
    if (particleSummoner) particleSummoner->SummonParticles(0, at);
}

// Call it once the friend's data have changed: it redraws the one building from them, then reads
// the tables again so that the markers match. RefreshAllBreaks does the same for the whole area.
void FriendCity::RefreshBreak(int32_t pos) {
    const PlayerData* pd = friendData();
    if (BuildingMgr* mgr = buildingMgr.Get(); mgr && pd) mgr->RefreshBreakByIdx(areaID, pos, *pd);
    ReadBreakData();
    AddBreakUi();
}

void FriendCity::RefreshAllBreaks() {
    const PlayerData* pd = friendData();
    if (BuildingMgr* mgr = buildingMgr.Get(); mgr && pd) mgr->RefreshSceneByPd(areaID, *pd);
    ReadBreakData();
    AddBreakUi();
}

void FriendCity::AddAttTarUI() {
    if (!attackTarCtt) return;
    for (int i = 0; i < attackTarCtt->ChildCount(); ++i) {
        // Hidden at once: a destroyed target stays in the tree until the frame's end.
        attackTarCtt->Child(i)->SetActive(false);
        GetRuntime().Destroy(attackTarCtt->Child(i));
    }
    Engine::Node* slots = buildingRoot.Get();
    const Engine::Camera* camera = GetRuntime().MainCamera();
    if (!slots) return;
    for (int i = 0; i < slots->ChildCount(); ++i) {
        Engine::Node* slot = slots->Child(i);
        Engine::Node* shown = nullptr;
        for (int k = 0; k < slot->ChildCount() && !shown; ++k)
            if (slot->Child(k)->ActiveInHierarchy()) shown = slot->Child(k);
        // A slot that shows nothing, or shows its first child, gets no target.
        if (!shown || shown == slot->Child(0)) continue;
        Engine::Node* target = GetNodeFromPool(AttackTargetTemplate);
        if (!target) return;  // the engine has named the missing template
        auto* pfb = target->GetComponent<AttackTarPfb>();
        if (pfb) {
            // The slot's index becomes the target's id and comes back as the position in
            // AddBreakLvl, so it must match the order of the slots under the area's root.
            pfb->InitPfb(i, this);
            pfb->anchor = shown->Ref();
        }
        target->SetParent(attackTarCtt);
        target->SetLocalScale(Engine::Vec3::One());
        if (camera) {
            const Engine::Vec3 screen = camera->WorldToScreenPoint(shown->Position());
            target->SetPosition({screen.x, screen.y, 0});
        }
        GameSounds::AddClickSounds(*target);
    }
}

void FriendCity::AddBreakUi() {
    if (!nowBreakData) return;
    Engine::Node* markers = breakUiCtt.Get();
    for (const auto& [slot, brokenness] : *nowBreakData) {
        Engine::Node* m = markers ? markers->Child(slot) : nullptr;
        if (!m) return;
        // An unbroken building shows no marker at all, whatever its level.
        if (brokenness == 0) {
            for (int j = 0; j < m->ChildCount(); ++j) m->Child(j)->SetActive(false);
            continue;
        }
        // Stays 0 for a slot without a known level, which matches no marker, so all of them are
        // hidden.
        int32_t level = 0;
        if (nowBuildingData)
            if (const auto found = nowBuildingData->find(slot); found != nowBuildingData->end()) level = found->second;
        // Copied first: a marker moved under its model leaves this list.
        std::vector<Engine::Node*> children;
        for (int j = 0; j < m->ChildCount(); ++j) children.push_back(m->Child(j));
        for (size_t j = 0; j < children.size(); ++j) {
            Engine::Node* marker = children[j];
            // Markers start at level 2: at level 2 the first child is shown, at level 3 the
            // second, and at level 1 none.
            const bool shown = static_cast<int32_t>(j) + 2 == level;
            marker->SetActive(shown);
            if (!shown || (slot != 5 && slot != 6) || marker->Name() == UnmovedMarkerName) continue;
            // In these two slots the marker moves under the shown model and sits at its origin, so
            // it follows the model from then on.
            if (Engine::Node* model = GetTransById(slot)) {
                marker->SetParent(model);
                marker->SetLocalPosition({});
                GameLog().Info("******" + marker->Name() + " " + PositionText(marker->LocalPosition()));
            }
        }
    }
}

void FriendCity::BtnBackFun() {
    GameRoot* root = Root();
    int32_t unanswered = 0;
    for (const auto& hit : pendingHits) {
        // Tells the waiting function that the raid has been settled without this hit, so a stored
        // answer pays its coins directly.
        hit->paidOut = true;
        unanswered += hit->coins;
    }
    pendingHits.clear();
    // Home already: the watcher must not bring the player home a second time.
    if (AttackRedirectionWatcher* watcher = AttackRedirectionWatcher::instance.Get()) watcher->Refresh();
    // The smoke goes with the scene: the shield break must not reach for it afterwards.
    if (shieldBreak) {
        shieldBreak->GetNode()->SetActive(false);
        shieldBreak->explosion = nullptr;
    }
    // With 300 coins gathered and one hit of 100 unanswered, 200 are paid now and the other 100
    // when the backend confirms that hit. The total is cleared right after, so a second call does
    // not pay it again.
    if (root) root->AddProp(1, addCoin - unanswered);
    addCoin = 0;
    chargesAfterHits.reset();
    RefreshUI();
    // Leaving comes last, after the coins are paid and the city's own state is reset.
    if (root) root->OutFriendMode();
}
