/*
 * Rebuilds the list whenever the cached record is a different object from the one last shown.
 * Update drives this: Fill makes the rows, then MarkRead clears the unread count in that same
 * object, which therefore causes no further rebuild.
 */
#include "raid/InboxWnd.h"

#include <algorithm>

#include "cloud/FirebaseController.h"
#include "engine/GameLog.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "raid/ListRow.h"
#include "village/GameRoot.h"

void InboxWnd::OpenWnd() {
    Show();
    // Forgetting the record makes the Update below fill the list at once, even if the record has
    // not changed since the last opening.
    shown.reset();
    markedNew = 0;
    Update();
}

void InboxWnd::Update() {
    const std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData();
    if (!record) {
        Engine::GameLog().Warning("InboxWnd: no signed-in player's record is cached; the inbox stays empty");
        shown.reset();
        return;
    }
    if (shown.lock() == record) return;
    shown = record;
    Fill(*record);
    MarkRead(*record);
}

void InboxWnd::Fill(const PlayerData& record) {
    if (listCtt) {
        for (int i = 0; i < listCtt->ChildCount(); ++i) {
            listCtt->Child(i)->SetActive(false);
            GetRuntime().Destroy(listCtt->Child(i));
        }
    }
    const Inbox* inbox = record.menu && record.menu->inbox ? &*record.menu->inbox : nullptr;
    const std::vector<UnreadMessages> none;
    const std::vector<UnreadMessages>& messages = inbox && inbox->unreadMessages ? *inbox->unreadMessages : none;
    if (emptyText) emptyText->SetActive(messages.empty());
    // New messages come first and push the ones marked before them down.
    markedNew += inbox ? static_cast<size_t>(std::max(0, inbox->unreadCount)) : 0;
    const size_t rows = maxRows > 0 ? std::min(maxRows, messages.size()) : messages.size();
    for (size_t i = 0; i < rows; ++i) {
        Engine::Node* row = TakeListRow(*this, RowTemplate, listCtt);
        if (!row) return;
        SetString(row->FindChild("TxtMessage"), messages[i].message.value_or(""));
        if (Engine::Node* fresh = row->FindChild("New")) fresh->SetActive(i < markedNew);
    }
}

// Must run after Fill, which still needs the unread count. A count of 0 returns early and saves
// nothing.
void InboxWnd::MarkRead(PlayerData& record) {
    if (!record.menu || !record.menu->inbox || record.menu->inbox->unreadCount == 0) return;
    record.menu->inbox->unreadCount = 0;
    if (GameRoot* root = GameRoot::instance()) root->SaveToFirebase();
}
