#pragma once
// What the village scene adds when it shows a visited friend's village: the damage markers
// "BreakUiCtt" (child i over slot i, marker j for level j + 2, flames above the roof), handed
// to the friend city. Also each slot's child 0, the empty lot, which is never shown: a target
// is only laid over a slot whose shown model is not its child 0.
namespace Engine {
class Node;
class Runtime;
}  // namespace Engine

namespace Scenes {

void BuildFriendMarkers(Engine::Runtime& runtime);
void BuildEmptyLot(Engine::Node& slot);

}  // namespace Scenes
