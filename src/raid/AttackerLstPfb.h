#pragma once
// A row of the attack window: the friend's name and picture, and the button that starts a
// raid on that friend.
#include <optional>

#include "framework/StageActorSimplify.h"
#include "records/Records.h"

namespace Engine {
class Node;
}
class BeAttackFriendWnd;
class ProfilePicture;

class AttackerLstPfb : public Lumenkit::StageActorSimplify {
public:
    Engine::Node* txtName = nullptr;
    ProfilePicture* picture = nullptr;
    BeAttackFriendWnd* beAttackFriendWnd = nullptr;
    std::optional<Friend> atd;  // none until InitPfb

    void InitPfb(const Friend& friendEntry, BeAttackFriendWnd* window);
    void BtnAttack();

protected:
    void OnBeforeDestroy() override {}
};
