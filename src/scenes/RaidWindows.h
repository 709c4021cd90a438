#pragma once
// The raid subsystem's windows on the game root's canvas. For now only the attack window's
// entry point, which the charge watcher calls.
namespace Engine {
class Node;
}
class BeAttackFriendWnd;

namespace Scenes {

BeAttackFriendWnd& BuildRaidWindows(Engine::Node& canvas);

}  // namespace Scenes
