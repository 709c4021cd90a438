#pragma once
// The quest window's panels around a reviewer's reply: what taking the reward paid, and the
// history of the replies taken.
namespace Engine {
class Node;
}
class GameRoot;
class ReplyHistoryWnd;
class RewardTakenPanel;

namespace Scenes {

// Both built hidden under the quest window, above its board.
RewardTakenPanel& BuildRewardTakenPanel(Engine::Node& window);
ReplyHistoryWnd& BuildReplyHistoryWindow(Engine::Node& window, GameRoot& gameRoot);

}  // namespace Scenes
