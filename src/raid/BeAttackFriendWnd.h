#pragma once
// The attack window: one row per friend, built from the friends list the first time it is
// opened (or at the first random raid) and never again, and the raid on a friend drawn at
// random, which a won charge and the debug keys start.
#include <optional>
#include <vector>

#include "framework/StageActorSimplify.h"
#include "records/Records.h"

namespace Engine {
class Node;
}

class BeAttackFriendWnd : public Lumenkit::StageActorSimplify {
public:
    static constexpr const char* RowTemplate = "AttackerLstPfb";
    static constexpr const char* NoFriendsTip = "Add a friend first: there is nobody to raid yet.";

    Engine::Node* listCtt = nullptr;
    bool isInit = false;
    // The friends the rows were built from; none until then.
    std::optional<std::vector<Friend>> friendLst;

    void OpenWnd();
    void CloseWnd() { Hide(); }
    void InitWnd();
    // With no friend, a tip and nothing spent; ignored while a visit is under way.
    void AttackRandomFriend();

protected:
    void OnBeforeDestroy() override {}
};
