#pragma once
// The quest window's meal streak line and its bell, which opens the meal reminders window
// ("RemindersWnd": a time and an on/off switch per meal), and the watcher that shows the
// reminders, on the game root's canvas. Built after the quest window.
namespace Engine {
class Node;
}
class GameRoot;

namespace Scenes {

void BuildStreakAndReminders(Engine::Node& canvas, Engine::Node& questBoard, GameRoot& gameRoot);

}  // namespace Scenes
