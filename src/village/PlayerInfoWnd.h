#pragma once
// The player's profile window: name, player id and coins, and the name change through a
// text input that replaces the shown name while it is open.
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

    void OpenWnd();
    void BtnChangeName();
    // Any text is taken as the new name, the empty text included.
    void InputBoxChangeEnd(const std::string& newName);
    void BtnCam() {}

protected:
    void OnBeforeDestroy() override {}
};
