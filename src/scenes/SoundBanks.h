#pragma once
// The game's sound in its scenes: the game bank on the game root (every effect clip of
// presentation/GameSounds.h with its volume), the background music that every scene brings
// and only the first keeps, and the mute button of the village window.
namespace Engine {
class Button;
class Node;
class Runtime;
}  // namespace Engine

class SoundStuff;

namespace Scenes {

inline constexpr const char* SoundControllerNodeName = "SoundController";
inline constexpr float MusicVolume = 0.7f;  // under the effects

// The bank "GameSounds" under the game root's node; an existing one is kept.
SoundStuff& BuildGameSounds(Engine::Node& gameRootNode);
// A root node with the SoundController and the looping music, fading in from low.
void BuildMusic(Engine::Runtime& runtime);
// The round button that mutes and unmutes music and effects alike.
Engine::Button& BuildMuteButton(Engine::Node& window);

}  // namespace Scenes
