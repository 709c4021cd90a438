#pragma once
// The friend list: a row for each friend on the player's list (name, id, picture and an
// attack button), made afresh when the window opens and whenever the list changes while it
// is open, so that a friend just added by e-mail shows up.
#include <optional>
#include <string>
#include <vector>

#include "records/Records.h"
#include "village/RaidScreens.h"

namespace Engine {
class Node;
}

class FriendListWnd : public FriendListScreen {
public:
    static constexpr const char* RowTemplate = "FriendLstPfb";

    Engine::Node* listCtt = nullptr;
    bool isInit = false;
    // The friends the rows show: their cached records, or what the friend entry knows.
    std::vector<PlayerData> friendLst;

    void OpenWnd() override;
    void CloseWnd();
    void InitWnd() {}

protected:
    void Update() override;
    void OnBeforeDestroy() override {}

private:
    void Fill();
    // The ids of the player's friends now, in list order.
    static std::vector<std::string> FriendIds();

    std::optional<std::vector<std::string>> shownIds;
};
