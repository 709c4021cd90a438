#pragma once
// The meal quests' part of the game root's windows: the quest window (a tab and a page per
// meal, the reviewer's reply with its reward button, the note field, the camera view and
// the panels a send shows, a quest's detail window), the weekly quests screen, the mailbox
// with its badge on the village window, and the debug reviewer.
namespace Engine {
class Node;
}
class GameRoot;
class MainCity;

namespace Scenes {

// canvas: the game root's canvas; village: the village window's node.
void BuildQuestWindows(Engine::Node& canvas, Engine::Node& village, MainCity& mainCity, GameRoot& gameRoot);

}  // namespace Scenes
