#pragma once
// The camera view of the quest window and the three panels a meal send shows: the
// confirmation with the pending count, the energy earned and the photo just taken.
namespace Engine {
class Node;
}
class UIButtonScript;

namespace Scenes {

struct MealSendPanels {
    Engine::Node* cameraView = nullptr;
    Engine::Node* feed = nullptr;  // carries the WebcamTest
    Engine::Node* confirmation = nullptr;
    Engine::Node* reward = nullptr;
    Engine::Node* photo = nullptr;
    UIButtonScript* shutter = nullptr;  // sends the photo; its camera actions work on the feed
};

// Built under the quest window, hidden, above its board.
MealSendPanels BuildMealSendPanels(Engine::Node& window);

}  // namespace Scenes
