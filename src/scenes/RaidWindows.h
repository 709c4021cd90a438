#pragma once
// The raid's windows on the game root's canvas: the friend city (the visited village's bars,
// attack targets, shield break and purse) with the watcher that brings the player home, the
// attack window, the friend list with its add-by-e-mail field, and the player's picture on
// the profile window. Sets the game root's and the village window's raid fields. Built
// after the village and profile windows; returns the attack window, which the charge
// watcher calls.
namespace Engine {
class Node;
}
class BeAttackFriendWnd;

namespace Scenes {

BeAttackFriendWnd& BuildRaidWindows(Engine::Node& canvas);

}  // namespace Scenes
