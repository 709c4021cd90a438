/*
 * Builds the inbox window and the revenge page of the attack window, and registers the row
 * templates for both. Each builder adds a window component, gives it the list node, the row limit
 * and the text for an empty list, and points the buttons at its methods. The inbox gets its opener
 * and unread bubbles on nodes of the village that exist already, so those windows must be built
 * first. The revenge page is fitted into the attack window's board, and the friends' and revenge
 * lists end up laid out below a shared pair of tabs.
 */
#include "scenes/NoticeWindows.h"

#include <string>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "raid/BeAttackFriendWnd.h"
#include "raid/InboxBadge.h"
#include "raid/InboxWnd.h"
#include "raid/RevengeLst.h"
#include "raid/RaidButtonGate.h"
#include "raid/RevengeLstPfb.h"
#include "scenes/ClosableWindow.h"
#include "scenes/ListLayout.h"
#include "scenes/RaidTemplates.h"
#include "scenes/UiKit.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"
#include "village/PlayerInfoWnd.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Node;

constexpr Color Mail{0.25f, 0.55f, 0.85f, 1};
constexpr Color Fresh{0.95f, 0.55f, 0.1f, 1};
constexpr float InboxRowSpacing = 140;

void BuildInboxRow(Node& root) {
    root.AddRect().sizeDelta = {880, 125};
    root.AddComponent<Engine::Image>()->color = RowColor;
    UiIcon(root, "Icon", {-380, 0}, {90, 90}, "drawGift/3");
    UiLeftText(root, "TxtMessage", {-10, 0}, {620, 110}, "", 30, Ink);
    Node& fresh = UiPanel(root, "New", {370, 0}, {110, 56}, Fresh);
    UiText(fresh, "Label", {0, 0}, {100, 50}, "New", 28, Color::White());
    fresh.GetComponent<Engine::Image>()->raycastTarget = false;
}

// Unlike the inbox row, this one carries a component with pointers to its texts, so a filler need
// not look them up by name.
void BuildRevengeRow(Node& root) {
    root.AddRect().sizeDelta = {880, 150};
    root.AddComponent<Engine::Image>()->color = RowColor;
    auto* pfb = root.AddComponent<RevengeLstPfb>();
    UiIcon(root, "Picture", {-360, 0}, {120, 120}, "Raid/avatar");
    pfb->txtName = &UiLeftText(root, "TxtName", {-40, 22}, {480, 60}, "", 32, Ink);
    pfb->txtWhen = &UiLeftText(root, "TxtWhen", {-40, -32}, {480, 44}, "", 24, Muted);
    // The gate goes on the button's own node, not on the row.
    UiButton(root, "BtnRevenge", {330, 0}, {190, 110}, Raid, "Revenge", "BtnRevenge", [pfb] { pfb->BtnRevenge(); })
        .GetNode()
        ->AddComponent<RaidButtonGate>();
}

// A small count bubble at the button's top right corner, shown while messages are unread.
void Badge(Node& button, Engine::Vec2 corner) {
    // The component sits on the button rather than on the bubble, which starts inactive.
    auto* badge = button.AddComponent<InboxBadge>();
    Node& bubble = UiIcon(button, "UnreadBadge", corner, {64, 64}, "Quests/pending");
    badge->bubble = &bubble;
    badge->count = &UiText(bubble, "Count", {0, 0}, {60, 60}, "", 30, Color::White());
    bubble.SetActive(false);
}

InboxWnd& BuildInboxWindow(Node& canvas) {
    Node& window = UiWindow(canvas, "InboxWnd");
    auto* inbox = window.AddComponent<InboxWnd>();
    InboxWnd* self = inbox;
    Node& board = UiPanel(window, "Board", {0, 40}, {980, 1400}, Cream);
    UiText(board, "Title", {0, 620}, {760, 90}, "Inbox", 56, Ink);
    UiText(board, "Subtitle", {0, 550}, {860, 50}, "What happened in your village", 30, Muted);
    Node& list = UiNode(board, "ListCtt", {0, -40}, {900, 1100});
    auto* layout = list.AddComponent<ListLayout>();
    // The list is 1100 high, so its upper edge is at 550 and the first row's centre half a row
    // lower, at 480. Seven rows of 140 take 980 and fit.
    layout->top = 550 - InboxRowSpacing / 2;
    layout->spacing = InboxRowSpacing;
    inbox->listCtt = &list;
    inbox->maxRows = 7;
    inbox->emptyText = &UiText(board, "Empty", {0, 300}, {860, 60}, "No messages yet.", 34, Muted);
    UiButton(board, "BtnCloseInbox", {420, 620}, {110, 110}, Danger, "X", "CloseInboxWnd",
             [self] { self->CloseWnd(); });
    window.GetComponent<ClosableWindow>()->close = [self] { self->CloseWnd(); };
    window.SetActive(false);
    return *inbox;
}

// The profile's "Inbox" button, with the unread count, and the count on the "Me" opener.
void BuildInboxOpeners(MainCity& mainCity, InboxWnd& inbox) {
    InboxWnd* wnd = &inbox;
    // Without a profile window or its Board the Inbox button is left out, while the bubble on the
    // village's opener is still tried below.
    if (PlayerInfoWnd* info = mainCity.playerInfoWnd) {
        if (Node* board = info->GetNode()->FindChild("Board")) {
            Engine::Button& open = UiButton(*board, "BtnInbox", {-160, -100}, {260, 90}, Mail, "Inbox", "OpenInboxWnd",
                                            [wnd] { wnd->OpenWnd(); });
            Badge(*open.GetNode(), {115, 35});
        }
    }
    if (Node* me = mainCity.GetNode()->FindChild("BtnProfile")) Badge(*me, {50, 50});
}

// Without a Board or its ListCtt nothing is changed and the attack window keeps what it had. Run
// it once per window: the friends' layout is moved down by 110 relative to where it stands, so a
// second run would move it again and add a second pair of tabs.
void BuildRevengePage(BeAttackFriendWnd& attack) {
    Node* board = attack.GetNode()->FindChild("Board");
    Node* friends = board ? board->FindChild("ListCtt") : nullptr;
    if (!board || !friends) return;
    BeAttackFriendWnd* self = &attack;
    attack.friendsTab = UiButton(*board, "TabFriends", {-170, 470}, {300, 90}, attack.unmarkedTabColor, "Friends",
                                 "ShowFriendsTab", [self] { self->ShowFriendsTab(); })
                            .GetNode();
    attack.revengeTab = UiButton(*board, "TabRevenge", {170, 470}, {300, 90}, attack.markedTabColor, "Revenge",
                                 "ShowRevengeTab", [self] { self->ShowRevengeTab(); })
                            .GetNode();
    // Both lists start below the tabs.
    if (auto* layout = friends->GetComponent<ListLayout>()) layout->top -= 110;
    Node& page = UiNode(*board, "RevengePage", {0, 0}, {900, 1060});
    auto* revenge = page.AddComponent<RevengeLst>();
    revenge->attackWnd = &attack;
    Node& list = UiNode(page, "ListCtt", {0, 0}, {900, 1060});
    auto* layout = list.AddComponent<ListLayout>();
    // 530 is the upper edge of the list; half a row brings it to the first row's centre, and the
    // 110 matches the shift given to the friends' list.
    layout->top = (1060.0f / 2 - RaidRowSpacing / 2) - 110;
    layout->spacing = RaidRowSpacing;
    revenge->listCtt = &list;
    revenge->maxRows = 5;
    revenge->emptyText = &UiText(page, "Empty", {0, 250}, {860, 110}, "Nobody has raided you yet.", 34, Muted);
    attack.friendsPage = friends;
    attack.revengePage = &page;
    // Comes last, once both tabs and both pages are set on the window.
    attack.ShowFriendsTab();
}

}  // namespace

void RegisterNoticeTemplates(Engine::Runtime& runtime) {
    runtime.RegisterTemplate(InboxRowTemplate, BuildInboxRow);
    runtime.RegisterTemplate(RevengeRowTemplate, BuildRevengeRow);
}

void BuildNoticeWindows(Node& canvas, GameRoot& gameRoot, BeAttackFriendWnd& attackWnd) {
    RegisterNoticeTemplates(canvas.GetRuntime());
    InboxWnd& inbox = BuildInboxWindow(canvas);
    if (gameRoot.mainCity) {
        BuildInboxOpeners(*gameRoot.mainCity, inbox);
    } else {
        canvas.GetRuntime().GetLog().Error("BuildNoticeWindows: no village window; the inbox has no opener");
    }
    BuildRevengePage(attackWnd);
}

}  // namespace Scenes
