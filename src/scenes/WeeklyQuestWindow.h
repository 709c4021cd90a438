#pragma once
// The weekly quests screen: three quest givers, the open quest's title and text, the active
// quest's scroll and progress bar, the daily question with its answers, start and stop. Its
// state is kept in "weekly-quest.json" in the persistent data folder.
namespace Engine {
class Node;
}
class GameRoot;

namespace Scenes {

// Built hidden under the canvas; returns the screen's node.
Engine::Node& BuildWeeklyQuestWindow(Engine::Node& canvas, GameRoot& gameRoot);

}  // namespace Scenes
