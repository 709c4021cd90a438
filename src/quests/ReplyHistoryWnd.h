#pragma once
// The replies a meal's reviewer gave that the player has taken, newest first, each with the
// gifts it gave; kept in the meal's quest record, so they follow the player to every device.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/StageActorSimplify.h"
#include "records/Records.h"

namespace Engine {
class Node;
}
class GameRoot;

class ReplyHistoryWnd : public Lumenkit::StageActorSimplify {
public:
    static constexpr const char* NothingYet = "No replies taken yet. Rewards you take keep their reply here.";

    GameRoot* gameRoot = nullptr;  // none: the game root alive now
    Engine::Node* title = nullptr;
    Engine::Node* empty = nullptr;  // text shown while there is nothing to list
    // Rows, top first; each has the text children "Text" (the reply) and "Worth".
    std::vector<Engine::Node*> rows;

    // Quest number 1..3; other numbers do nothing.
    void OpenWnd(int32_t quest);
    void CloseWnd() { Hide(); }
    static std::string Worth(const QuestUnseenReplies& reply);

protected:
    void Update() override { Refresh(); }
    void OnBeforeDestroy() override {}

private:
    void Refresh();
    int32_t quest = 1;
};
