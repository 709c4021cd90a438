/*
 * Creates the nodes and components behind the game's sound: a bank of effect clips, the looping
 * music and the mute button. The three builders don't call each other. They treat repeated calls
 * differently: BuildGameSounds returns the bank that exists, while BuildMusic makes a new node
 * each time and leaves the extra copy to SoundController.
 */
#include "scenes/SoundBanks.h"

#include "engine/AudioSource.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "presentation/GameSounds.h"
#include "presentation/SoundController.h"
#include "presentation/SoundStuff.h"
#include "scenes/SoundIcons.h"
#include "scenes/UiKit.h"
#include "village/UIButtonScript.h"

namespace Scenes {

namespace {

struct BankClip {
    const char* clip;
    float volume;
};

constexpr BankClip GameBank[] = {
    {GameSounds::Click, 0.5f},  {GameSounds::Upgrade, 0.9f}, {GameSounds::Repair, 0.9f}, {GameSounds::Denied, 0.7f},
    {GameSounds::Reward, 0.9f}, {GameSounds::Coins, 0.8f},   {GameSounds::Spin, 0.8f},   {GameSounds::Hit, 1.0f},
    {GameSounds::Shield, 0.9f}, {GameSounds::Whoosh, 0.7f},  {GameSounds::Send, 0.8f},
};

}  // namespace

SoundStuff& BuildGameSounds(Engine::Node& gameRootNode) {
    Engine::Node* node = gameRootNode.FindChild("GameSounds");
    if (!node) node = gameRootNode.CreateChild("GameSounds");
    // Returning here keeps a second call from appending the same eleven clips again. A node that
    // exists without a bank falls through and gets one.
    if (SoundStuff* kept = node->GetComponent<SoundStuff>()) return *kept;
    auto* bank = node->AddComponent<SoundStuff>();
    for (const BankClip& entry : GameBank) {
        // The two lists run in parallel: the volume at an index belongs to the clip at that index,
        // so Click and 0.5 both stand at 0. Add to both or to neither.
        bank->clips.emplace_back(entry.clip);
        bank->Volumes.push_back(entry.volume);
    }
    return *bank;
}

void BuildMusic(Engine::Runtime& runtime) {
    Engine::Node& node = *runtime.CreateNode(SoundControllerNodeName);
    // The controller first: a second copy removes itself before its music wakes.
    auto* controller = node.AddComponent<SoundController>();
    auto* music = node.AddComponent<Engine::AudioSource>();
    music->clip = "music";
    music->loop = true;
    music->playOnAwake = true;
    controller->maxVol = MusicVolume;
    // Playback starts at the controller's minVol, with MusicVolume set above as the upper end.
    music->SetVolume(controller->minVol);
    controller->music = music;
}

Engine::Button& BuildMuteButton(Engine::Node& window) {
    const Engine::SpritePtr on = SoundOnIcon();
    const Engine::SpritePtr off = SoundOffIcon();
    Engine::Button& button =
        UiButton(window, "BtnMute", {475, 745}, {100, 100}, Engine::Color::White(), "", "ToggleMute", {});
    Engine::Node& node = *button.GetNode();
    node.GetComponent<Engine::Image>()->sprite = on;
    auto* script = node.AddComponent<UIButtonScript>();
    script->spriteList = {on, off};
    button.onClick.AddListener("ToggleMute", [script] { script->ToggleMute(); });
    // Called last, when the script already has both sprites and the node has its image.
    script->RestoreMute();
    return button;
}

}  // namespace Scenes
