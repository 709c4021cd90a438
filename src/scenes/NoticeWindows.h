#pragma once
// What a raid leaves its victim, on the game root's canvas: the inbox window (opened from the
// profile window, whose "Inbox" button and the village's "Me" opener show the unread count)
// with its row template "InboxLstPfb", and the attack window's "Revenge" tab with its page
// and row template "RevengeLstPfb". Built after the raid windows.
namespace Engine {
class Node;
class Runtime;
}  // namespace Engine
class BeAttackFriendWnd;
class GameRoot;

namespace Scenes {

inline constexpr const char* InboxRowTemplate = "InboxLstPfb";
inline constexpr const char* RevengeRowTemplate = "RevengeLstPfb";

void RegisterNoticeTemplates(Engine::Runtime& runtime);
void BuildNoticeWindows(Engine::Node& canvas, GameRoot& gameRoot, BeAttackFriendWnd& attackWnd);

}  // namespace Scenes
