#pragma once
// A quest's detail window: its title, the requirement text and what a reply to the meal is
// worth (the meal's gifts of the quest constants, as the quest page and the reviewer's tools
// show them), one kind per gift slot (child 0 the picture, child 1 the amount); slots
// beyond them are hidden.
#include <cstdint>

#include "framework/StageActorSimplify.h"

namespace Engine {
class Node;
}
class GameRoot;

class TaskDetailWnd : public Lumenkit::StageActorSimplify {
public:
    Engine::Node* giftCtt = nullptr;
    Engine::Node* txtTips = nullptr;  // the title
    GameRoot* gameRoot = nullptr;     // none: the game root alive now

    // idx: quest number; a number without a title or rewards leaves those as they were.
    void RefreshDetail(int32_t idx);
    void BtnClose() { Hide(); }

protected:
    void OnBeforeDestroy() override {}
};
