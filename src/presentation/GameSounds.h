#pragma once
// The game's effect clips by name, and the one way game code plays them.
//
// The game bank is the SoundStuff on "GameRoot/GameSounds"; it lives as long as the game
// root, so every scene and window can use it. To play a clip from any operation:
//
//     GameSounds::Play(GameSounds::Reward);
//
// and to give a button (or every button of a freshly built window or list row) its click:
//
//     GameSounds::AddClickSounds(rowNode);
//
// The scene builders already do that for every button they make (the login canvas, the
// game root's canvas at the end of its build, the village's repair marks); copies of
// templates made later, such as list rows, need the call.
//
// Both are silent when there is no bank (unit tests without scenes) or the bank lacks the
// clip; sound never stops an operation. The bank's clips and volumes are set where the
// game root is built (scenes/SoundBanks.cpp); a new clip goes there and into
// scripts/make-sounds.
#include <string_view>

namespace Engine {
class Button;
class Node;
}  // namespace Engine

class SoundStuff;

namespace GameSounds {

inline constexpr const char* BankPath = "GameRoot/GameSounds";
// The operation name the click listeners are bound under.
inline constexpr const char* ClickOperation = "PlayClipRandomPitch";

inline constexpr const char* Click = "click";      // any button
inline constexpr const char* Upgrade = "upgrade";  // a building bought up a level
inline constexpr const char* Repair = "hammer";    // a building repaired
inline constexpr const char* Denied = "denied";    // not enough coins, or another refusal
inline constexpr const char* Reward = "reward";    // a reward credited: wheel, quest, gift
inline constexpr const char* Coins = "coin";       // coins changing hands (a raid's loot)
inline constexpr const char* Spin = "spin";        // the wheel turning
inline constexpr const char* Hit = "hit";          // a raid's hit on a building
inline constexpr const char* Shield = "shield";    // a hit absorbed by a shield
inline constexpr const char* Whoosh = "whoosh";    // the visit transition, a window sliding in
inline constexpr const char* Send = "send";        // a meal photo or note sent

// The live game bank, if any.
SoundStuff* Bank();
// Plays the clip with a slightly random pitch; false when it could not.
bool Play(std::string_view clip);
// Adds a click listener to the button, unless it has one.
void AddClickSound(Engine::Button& button, std::string_view clip = Click);
// The same for every button in the node's tree, hidden ones included.
void AddClickSounds(Engine::Node& root, std::string_view clip = Click);

}  // namespace GameSounds
