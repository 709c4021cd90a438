#pragma once
// The guest's "Keep my village" window on the game root's canvas: an e-mail and a password
// field and the button that attaches them to the guest's account. Opened from the profile
// window's button (shown to guests only) and from the sign-out warning.
namespace Engine {
class Node;
}
class PlayerInfoWnd;
class KeepVillageWnd;

namespace Scenes {

KeepVillageWnd& BuildKeepVillageWindow(Engine::Node& canvas, PlayerInfoWnd& profile, Engine::Node& profileBoard,
                                       Engine::Node& signOutCard);

}  // namespace Scenes
