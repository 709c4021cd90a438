#pragma once
// General handler of scene buttons: repair, energy and charges, mute, local sign-out, web
// addresses, friend invitations, and showing or hiding nodes. Configured per button in the
// scene; each button binds the action it stands for.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Sprite.h"

namespace Engine {
class Node;
}
class GameRoot;
class MainCity;

class UIButtonScript : public Engine::Behaviour {
public:
    Engine::Node* GO = nullptr;
    // By position; AddFriend reads the input field of [0], SetProfilePic the input field of
    // [0] and the picture watcher on [1].
    std::vector<Engine::Node*> enableThese;
    std::vector<Engine::Node*> disableThese;
    GameRoot* gameRoot = nullptr;  // none: the game root alive now
    std::string folder;
    std::string stringInput;  // the address GoToURL opens
    // [0] sound on, [1] muted.
    std::vector<Engine::SpritePtr> spriteList;
    MainCity* mainCity = nullptr;

    static constexpr const char* NotEnoughCoinsTip = "Not enough coins.";
    static constexpr const char* LoginSceneName = "LoadScene";

    void AddEnergyPoints(int32_t num);
    void AddChargePoints(int32_t num);
    // Pays the repair price of building i of the village's area, then clears its damage
    // and plays the repair effect.
    void FixBuilding(int32_t i);
    void ToggleMute();
    // Local sign-out: every device preference goes, and the login scene comes back.
    void DisableAutoLogin();
    void GoToURL();
    void AddFriend();
    void SetProfilePic();
    void EnableDisableThese();
    void SetChild(bool state);
    void SetChild1(bool state);
    void SetParent(bool state);

private:
    GameRoot* Root() const;
    void SetChildActive(int32_t index, bool state);
};
