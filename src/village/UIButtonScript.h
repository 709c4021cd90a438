#pragma once
// General handler of scene buttons: repair, energy and charges, mute, local sign-out, web
// addresses, friend invitations, showing or hiding nodes, and sending meals (the send actions
// are defined with the quests, UIButtonScriptSend.cpp). Configured per button in the scene;
// each button binds the action it stands for.
#include <cstdint>
#include <string>
#include <vector>

#include "cloud/FriendAdded.h"
#include "engine/Behaviour.h"
#include "engine/Sprite.h"

namespace Engine {
class Node;
}
class GameRoot;
class MainCity;

class UIButtonScript : public Engine::Behaviour {
public:
    // The note's input field (SendNote), or the camera view with its WebcamTest (SendPhoto,
    // StartCamera, StopCamera).
    Engine::Node* GO = nullptr;
    // By position. Send actions: [0] the confirmation panel with its QuestSubmissionHijacker,
    // [1] the reward panel (child 4: the energy earned), [2] the photo panel (child 0: a
    // PhotoTaken). AddFriend reads the input field of [0], SetProfilePic the input field of
    // [0] and the picture watcher on [1].
    std::vector<Engine::Node*> enableThese;
    std::vector<Engine::Node*> disableThese;
    GameRoot* gameRoot = nullptr;  // none: the game root alive now
    std::string folder;            // of the snapshot; empty: "screenshots" in the persistent data folder
    std::string stringInput;       // the address GoToURL opens
    // [0] sound on, [1] muted.
    std::vector<Engine::SpritePtr> spriteList;
    MainCity* mainCity = nullptr;

    static constexpr const char* NotEnoughCoinsTip = "Not enough coins.";
    static constexpr const char* NoFriendEmailTip = "Type your friend's e-mail first.";
    static constexpr const char* FriendAddedTip = "Friend added: you can raid their village now.";
    static constexpr const char* AlreadyFriendsTip = "That player is already your friend.";
    static constexpr const char* UnknownFriendTip = "No player has that e-mail. Check it and try again.";
    static constexpr const char* SelfFriendTip = "That is your own e-mail: you cannot add yourself as a friend.";
    static constexpr const char* FriendSearchFailedTip = "The friend could not be added. Try again in a moment.";
    static const char* FriendTip(FriendAdded added);
    static constexpr const char* LoginSceneName = "LoadScene";
    static constexpr const char* MutedPrefKey = "SoundMuted";  // 1 while muted

    void AddEnergyPoints(int32_t num);
    void AddChargePoints(int32_t num);
    // Pays the repair price of building i of the village's area, then clears its damage
    // and plays the repair effect.
    void FixBuilding(int32_t i);
    // Mutes or unmutes the game, and keeps the choice on the device for the next run.
    void ToggleMute();
    // The choice kept on the device: the master volume and the button's picture follow it.
    void RestoreMute();
    // Local sign-out: every device preference goes, and the login scene comes back.
    void DisableAutoLogin();
    void GoToURL();
    void AddFriend();
    void SetProfilePic();
    void EnableDisableThese();
    void SetChild(bool state);
    void SetChild1(bool state);
    void SetParent(bool state);

    // Meal sends, once per meal, kind and local day each.
    void SendPhoto();
    void SendNote();
    void SendSubmission();
    void StartCamera();
    void StopCamera();
    void SetQuestIndex(int32_t i);
    void TakeQuestReward();
    void ResetSubmissions(int32_t i);
    void ResetSubmissionReward(int32_t i);
    // "<folder>/photo.png"; makes the folder when missing.
    std::string SnapshotPath();

private:
    GameRoot* Root() const;
    void SetChildActive(int32_t index, bool state);
};
