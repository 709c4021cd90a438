#pragma once
// The attack window: one row per friend of the player signed in, built when it is first
// opened (or at the first random raid) and rebuilt whenever that list changes, and the raid
// on a friend drawn at random from the list as it is now, which a won charge and the debug
// keys start.
#include <optional>
#include <vector>

#include "engine/Math.h"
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
    // The friends the rows were built from; none until they are first built.
    std::optional<std::vector<Friend>> friendLst;

    // The window's two pages: the friends to raid (listCtt's) and those who raided the player
    // (a RevengeLst); the tab buttons show one and hide the other. Unset: friends only.
    Engine::Node* friendsPage = nullptr;
    Engine::Node* revengePage = nullptr;
    Engine::Node* friendsTab = nullptr;  // the tab buttons, marked while their page is shown
    Engine::Node* revengeTab = nullptr;
    Engine::Color markedTabColor{0.85f, 0.2f, 0.2f, 1};
    Engine::Color unmarkedTabColor{0.62f, 0.58f, 0.54f, 1};

    void OpenWnd();
    void ShowFriendsTab() { ShowPage(false); }
    void ShowRevengeTab() { ShowPage(true); }
    void CloseWnd() { Hide(); }
    void InitWnd();
    // With no friend, a tip and nothing spent; ignored while a visit is under way.
    void AttackRandomFriend();

protected:
    // While shown: rows for a changed friends list.
    void Update() override;
    void OnBeforeDestroy() override {}

private:
    void ShowPage(bool revenge);
};
