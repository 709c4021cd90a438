#pragma once
// The player's inbox: the messages of the record's inbox, newest first, the unread ones
// marked. Showing them reads them: the unread count goes to 0 and the record is saved, also
// for a message that arrives while the window is open.
#include <cstddef>
#include <memory>

#include "framework/StageActorSimplify.h"
#include "records/Records.h"

namespace Engine {
class Node;
}

class InboxWnd : public Lumenkit::StageActorSimplify {
public:
    static constexpr const char* RowTemplate = "InboxLstPfb";
    // Each row's children: "TxtMessage" (a text) and "New" (shown for an unread message).
    Engine::Node* listCtt = nullptr;
    Engine::Node* emptyText = nullptr;  // shown while the inbox holds nothing
    size_t maxRows = 0;                 // the newest this many, as the board has room; 0: all

    void OpenWnd();
    void CloseWnd() { Hide(); }

protected:
    void Update() override;
    void OnBeforeDestroy() override {}

private:
    void Fill(const PlayerData& record);
    void MarkRead(PlayerData& record);
    // The record the rows were built from; a notification replaces the cached object.
    std::weak_ptr<PlayerData> shown;
    // Messages unread when they were first shown in this opening; they stay marked new.
    size_t markedNew = 0;
};
