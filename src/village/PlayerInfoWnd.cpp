/*
 * Fills the profile window from the cached record and handles the name change and the sign-out.
 * OpenWnd sets shownCoins, which makes Update follow the coins until OnDisable resets it. A name
 * change swaps the shown name for the input field, and InputBoxChangeEnd swaps them back and
 * passes the text to the game root. The sign-out and the guest check are callbacks supplied from
 * outside, and either may be unset.
 */
#include "village/PlayerInfoWnd.h"

#include <algorithm>

#include "cloud/FirebaseController.h"
#include "common/Utf8.h"
#include "engine/InputField.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "village/GameRoot.h"

void PlayerInfoWnd::OpenWnd() {
    if (!gameRoot) gameRoot = GameRoot::instance();
    if (const std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData()) {
        ShowName(record->playerName.value_or(""));
        SetString(txtId, record->playerId.value_or(""));
        SetString(txtCoinNum, record->coin);
        // Remembers the amount on display; while this is empty, Update leaves the coins alone.
        shownCoins = record->coin;
    } else {
        GetRuntime().GetLog().Warning("PlayerInfoWnd.OpenWnd: no signed-in player's record is cached; sign in first");
    }
    Show();
    // Run once at once, so that the keep-village button is right as soon as the window shows.
    Update();
}

void PlayerInfoWnd::BtnChangeName() {
    if (inputField) {
        inputField->SetActive(true);
        if (auto* field = inputField->GetComponent<Engine::InputField>()) {
            const std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData();
            const std::string current = record ? record->playerName.value_or("") : "";
            // With a limit of 24, a current name of 31 characters raises the limit to 31, while
            // one of 10 leaves it at 24.
            field->characterLimit = std::max(nameCharacterLimit, static_cast<int>(Common::Utf8Length(current)));
            field->SetTextWithoutNotify(current);
            field->ActivateInputField();
        }
    }
    if (normalName) normalName->SetActive(false);
    if (noName) noName->SetActive(false);
}

void PlayerInfoWnd::InputBoxChangeEnd(const std::string& newName) {
    // Hidden before ShowName, which keeps the noName node hidden as long as the input is active.
    if (inputField) inputField->SetActive(false);
    if (normalName) normalName->SetActive(true);
    ShowName(newName);
    if (GameRoot* root = GameRoot::instance()) root->ResetPlayerName(newName);
}

void PlayerInfoWnd::BtnSignOut() {
    // A guest is asked only if there is a confirmation node to show; otherwise the sign-out runs
    // directly.
    if (playsAsGuest && playsAsGuest() && signOutConfirm) {
        signOutConfirm->SetActive(true);
        return;
    }
    if (signOut) signOut();
}

void PlayerInfoWnd::Update() {
    if (keepVillageButton) keepVillageButton->SetActive(playsAsGuest && playsAsGuest());
    // A raid or a gift arriving while the window is open shows at once.
    const std::shared_ptr<PlayerData> record = shownCoins ? FirebaseController::instance().playerData() : nullptr;
    // A null record means either that no coins are being followed or that none is cached. With 100
    // shown and 120 in the record, the text becomes 120.
    if (record && record->coin != *shownCoins) {
        shownCoins = record->coin;
        SetString(txtCoinNum, record->coin);
    }
}

void PlayerInfoWnd::OnDisable() {
    // Destroyed with the game root at the end of a run: the texts may already be gone.
    if (GetNode()->IsLeaving()) return;
    ShowName("");
    SetString(txtId, "");
    SetString(txtCoinNum, "");
    // Stops Update from writing coins into the emptied text until the next OpenWnd finds a record.
    shownCoins.reset();
    if (inputField) {
        // Hidden first: the field's own end of editing must not rename anyone.
        inputField->SetActive(false);
        if (auto* field = inputField->GetComponent<Engine::InputField>()) field->SetTextWithoutNotify("");
    }
    if (normalName) normalName->SetActive(true);
    if (signOutConfirm) signOutConfirm->SetActive(false);
}

void PlayerInfoWnd::ShowName(const std::string& name) {
    SetString(txtName, name);
    // An empty name brings up the placeholder, except while the input field stands in the name's
    // place.
    if (noName) noName->SetActive(name.empty() && (!inputField || !inputField->ActiveSelf()));
}
