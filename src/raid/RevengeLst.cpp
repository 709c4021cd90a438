/*
 * Keeps a copy of the player's revenge list, builds one row per entry and rebuilds the rows when
 * the record no longer equals the copy. A row's button leads to StrikeBack, which raids at once or
 * leaves the raider's id in waitingFor. Update then looks for that player's data each frame until
 * it is there or WaitSeconds have passed. Both ways end in Raid.
 */
#include "raid/RevengeLst.h"

#include <algorithm>

#include "cloud/DataInterface.h"
#include "cloud/FirebaseController.h"
#include "engine/Clock.h"
#include "engine/GameLog.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "framework/RFrameWork.h"
#include "raid/BeAttackFriendWnd.h"
#include "raid/ListRow.h"
#include "raid/RevengeLstPfb.h"
#include "village/GameRoot.h"

// Returns a copy, so shownRaiders can be compared with the record later. A missing record, menu or
// list gives an empty list.
std::vector<Revenge> RevengeLst::Raiders() {
    const std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData();
    if (!record || !record->menu || !record->menu->revenge) return {};
    return *record->menu->revenge;
}

void RevengeLst::OnEnable() {
    shownRaiders.reset();
    Fill();
}

void RevengeLst::Update() {
    // The comparison covers every field of every entry, so a changed name or time rebuilds the
    // rows too.
    if (shownRaiders && *shownRaiders != Raiders()) Fill();
    if (!waitingFor) return;
    const DataInterface* data = DataInterface::instance();
    if (data && data->GetPlayerData(*waitingFor)) {
        // The id is copied and the wait ended before Raid runs, so the next frame does not start
        // the raid again.
        const std::string id = *waitingFor;
        waitingFor.reset();
        Raid(id);
        return;
    }
    waited += GetRuntime().GetTime().deltaTime;
    if (waited >= WaitSeconds) {
        Engine::GameLog().Warning("RevengeLst: the village of " + *waitingFor + " did not arrive; no raid");
        waitingFor.reset();
        Lumenkit::RFrameWork::Instance()->AddTips(LostTip);
    }
}

void RevengeLst::Fill() {
    shownRaiders = Raiders();
    if (listCtt) {
        // The old rows are hidden first so that they do not show beside the new ones. Counting
        // upwards reaches each child only as long as Destroy leaves the child list unchanged
        // during the loop.
        for (int i = 0; i < listCtt->ChildCount(); ++i) {
            listCtt->Child(i)->SetActive(false);
            GetRuntime().Destroy(listCtt->Child(i));
        }
    }
    if (emptyText) emptyText->SetActive(shownRaiders->empty());
    const int64_t now = GetRuntime().GetClock().UtcSeconds();
    // With maxRows 5, three raiders give three rows and eight give the first five.
    const size_t rows = maxRows > 0 ? std::min(maxRows, shownRaiders->size()) : shownRaiders->size();
    for (size_t i = 0; i < rows; ++i) {
        const Revenge& each = (*shownRaiders)[i];
        Engine::Node* row = TakeListRow(*this, RowTemplate, listCtt);
        if (!row) return;
        if (auto* pfb = row->GetComponent<RevengeLstPfb>()) pfb->InitPfb(each, this, now);
    }
}

void RevengeLst::StrikeBack(const Revenge& raider) {
    const std::string id = raider.playerId.value_or("");
    DataInterface* data = DataInterface::instance();
    const std::shared_ptr<PlayerData> own = FirebaseController::instance().playerData();
    if (!data || !own || id.empty()) return;
    const bool befriended = own->friends && std::any_of(own->friends->begin(), own->friends->end(),
                                                        [&](const Friend& f) { return f.playerId == id; });
    if (befriended && data->GetPlayerData(id)) {
        Raid(id);
        return;
    }
    // The rules let a player raid their friends only: the raider becomes one.
    if (!befriended) data->AddFriends(id, own->playerId, raider.playerName.value_or(""));
    // A second strike during a wait replaces the id and starts the time again.
    waitingFor = id;
    waited = 0;
    Lumenkit::RFrameWork::Instance()->AddTips(WaitTip);
}

void RevengeLst::Raid(const std::string& playerId) {
    GameRoot* root = GameRoot::instance();
    if (!root) return;
    // The request is dropped, not queued: by now waitingFor no longer holds it.
    if (root->VisitUnderWay()) {
        Engine::GameLog().Info("RevengeLst: a visit is under way; no second raid");
        return;
    }
    root->HideDrowWndAttack();
    if (attackWnd) attackWnd->Hide();
    root->LoadFriendScene(playerId);
}
