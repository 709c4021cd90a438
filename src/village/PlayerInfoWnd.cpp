#include "village/PlayerInfoWnd.h"

#include "cloud/FirebaseController.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "village/GameRoot.h"

void PlayerInfoWnd::OpenWnd() {
    if (!gameRoot) gameRoot = GameRoot::instance();
    if (const std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData()) {
        SetString(txtName, record->playerName.value_or(""));
        SetString(txtId, record->playerId.value_or(""));
        SetString(txtCoinNum, record->coin);
    } else {
        GetRuntime().GetLog().Warning("PlayerInfoWnd.OpenWnd: no signed-in player's record is cached; sign in first");
    }
    Show();
}

void PlayerInfoWnd::BtnChangeName() {
    if (inputField) inputField->SetActive(true);
    if (normalName) normalName->SetActive(false);
}

void PlayerInfoWnd::InputBoxChangeEnd(const std::string& newName) {
    SetString(txtName, newName);
    if (GameRoot* root = GameRoot::instance()) root->ResetPlayerName(newName);
    if (inputField) inputField->SetActive(false);
    if (normalName) normalName->SetActive(true);
}
