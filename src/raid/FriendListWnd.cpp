/*
 * Builds the friend rows from the signed-in player's cached record. Opening the window runs Fill,
 * which notes the ids it works from in shownIds; Update compares that note with the current ids
 * each frame and runs Fill again when an id was added, removed or moved.
 */
#include "raid/FriendListWnd.h"

#include "cloud/DataInterface.h"
#include "cloud/FirebaseController.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "raid/FriendLstPfb.h"
#include "raid/ListRow.h"

void FriendListWnd::OpenWnd() {
    Show();
    isInit = true;
    Fill();
}

void FriendListWnd::CloseWnd() {
    LogInfo("*****closeWnd");
    Hide();
}

std::vector<std::string> FriendListWnd::FriendIds() {
    std::vector<std::string> ids;
    const auto record = FirebaseController::instance().playerData();
    if (!record || !record->friends) return ids;
    for (const Friend& each : *record->friends) ids.push_back(each.playerId.value_or(""));
    return ids;
}

void FriendListWnd::Update() {
    if (shownIds && *shownIds != FriendIds()) Fill();
}

void FriendListWnd::Fill() {
    // Set before the early return below, so a missing record counts as an empty list and does not
    // cause a rebuild every frame.
    shownIds = FriendIds();
    friendLst.clear();
    if (listCtt) {
        // Counting forward works only while Destroy leaves the child in the list for now; hiding
        // the row takes it out of view at once.
        for (int i = 0; i < listCtt->ChildCount(); ++i) {
            listCtt->Child(i)->SetActive(false);
            GetRuntime().Destroy(listCtt->Child(i));
        }
    }
    const auto record = FirebaseController::instance().playerData();
    if (!record || !record->friends) return;
    const DataInterface* data = DataInterface::instance();
    for (const Friend& each : *record->friends) {
        if (!each.playerId || each.playerId == record->playerId) continue;  // never oneself
        PlayerData pd;
        if (const auto cached = data ? data->GetPlayerData(each.playerId) : nullptr) {
            pd = *cached;
        } else {
            pd.playerId = each.playerId;
            pd.PPURL = each.PPURL;
        }
        // The name the friend was added under, as the attack window shows it.
        if (each.playerName && !each.playerName->empty()) pd.playerName = each.playerName;
        friendLst.push_back(pd);
    }
    for (PlayerData& pd : friendLst) {
        Engine::Node* row = TakeListRow(*this, RowTemplate, listCtt);
        if (!row) return;
        if (auto* pfb = row->GetComponent<FriendLstPfb>()) pfb->InitPfb(pd, this);
    }
}
