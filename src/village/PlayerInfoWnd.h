#pragma once
// The player's profile window: name, player id and coins, and the name change through a
// text input that replaces the shown name while it is open. The input opens holding the
// current name and takes the keyboard at once. Hiding the window (closing it, or the
// sign-out) empties every text it showed, so that nothing of one player is left for the next.
// Signing out from here asks a guest first, whose village cannot be had back afterwards.
#include <functional>
#include <optional>
#include <string>

#include "framework/StageActorSimplify.h"

namespace Engine {
class Node;
}
class GameRoot;

class PlayerInfoWnd : public Lumenkit::StageActorSimplify {
public:
    Engine::Node* txtName = nullptr;
    Engine::Node* txtId = nullptr;
    Engine::Node* txtCoinNum = nullptr;
    GameRoot* gameRoot = nullptr;  // taken when the window first opens
    Engine::Node* normalName = nullptr;
    // Its end-of-editing listener is bound to InputBoxChangeEnd.
    Engine::Node* inputField = nullptr;
    // Optional: shown in place of an empty name.
    Engine::Node* noName = nullptr;
    // Longest new name; a longer current name (the e-mail a player starts with) still opens
    // whole in the field, so that confirming it unchanged changes nothing.
    int nameCharacterLimit = 24;
    // The sign-out: asked first (signOutConfirm shown) while playsAsGuest says so.
    Engine::Node* signOutConfirm = nullptr;
    std::function<bool()> playsAsGuest;
    std::function<void()> signOut;
    // Optional: the guest's way to keep the village, shown only while playsAsGuest says so.
    Engine::Node* keepVillageButton = nullptr;

    void OpenWnd();
    void BtnChangeName();
    // Any text is taken as the new name, the empty text included.
    void InputBoxChangeEnd(const std::string& newName);
    void BtnCam() {}
    void BtnSignOut();

protected:
    void Update() override;
    void OnDisable() override;
    void OnBeforeDestroy() override {}

private:
    void ShowName(const std::string& name);

    std::optional<double> shownCoins;  // while open: the coins follow the record
};
