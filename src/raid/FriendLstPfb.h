#pragma once
// A row of the friend list: the friend's name, id and picture, and the button that starts a
// raid on that friend.
#include <optional>

#include "framework/StageActorSimplify.h"
#include "records/Records.h"

namespace Engine {
class Node;
class Text;
}  // namespace Engine
class FriendListWnd;
class ProfilePicture;

class FriendLstPfb : public Lumenkit::StageActorSimplify {
public:
    Engine::Text* txtName = nullptr;
    Engine::Node* txtId = nullptr;
    ProfilePicture* picture = nullptr;
    std::optional<PlayerData> pd;  // none until InitPfb
    FriendListWnd* friendListWnd = nullptr;

    void InitPfb(const PlayerData& friendRecord, FriendListWnd* window);
    void BtnAttack();

protected:
    void OnBeforeDestroy() override {}
};
