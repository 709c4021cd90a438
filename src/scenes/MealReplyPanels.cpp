/*
 * Builds two hidden overlays under the quest window, one telling what a taken reward paid and one
 * listing past replies. Each lays its component on a full-size backdrop, hands it pointers to the
 * texts and rows it will fill, and returns it so that the caller can open it later. Escape and the
 * button on the card run the same close method of that component.
 */
#include "scenes/MealReplyPanels.h"

#include <string>

#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "quests/ReplyHistoryWnd.h"
#include "quests/RewardTakenPanel.h"
#include "scenes/QuestUi.h"
#include "scenes/UiKit.h"

namespace Scenes {

namespace {

using Engine::Node;

constexpr int HistoryRows = 5;

// The amount starts empty and the row is returned, not the text, so whoever fills it goes through
// the row to its Amount child.
Node& PaidRow(Node& card, const char* name, float y, const char* icon) {
    Node& row = UiNode(card, name, {0, y}, {500, 100});
    UiIcon(row, "Icon", {-90, 0}, {96, 96}, icon);
    UiLeftText(row, "Amount", {110, 0}, {220, 90}, "", 56, Ink);
    return row;
}

}  // namespace

RewardTakenPanel& BuildRewardTakenPanel(Node& window) {
    Node& panel = UiPanel(window, "RewardTaken", {0, 0}, {CanvasWidth, CanvasHeight}, Backdrop);
    auto* taken = panel.AddComponent<RewardTakenPanel>();
    CloseOnEscape(panel, [taken] { taken->BtnClose(); });
    Node& card = UiIcon(panel, "Card", {0, 40}, {760, 760}, "Quests/reward");
    card.GetComponent<Engine::Image>()->raycastTarget = true;
    // Inside the picture's box, which spans about ±280 across and +240 to -230 up.
    UiText(card, "Title", {0, 185}, {540, 70}, "Reward taken!", 44, Ink);
    taken->coinRow = &PaidRow(card, "Coins", 85, "drawGift/1");
    taken->energyRow = &PaidRow(card, "Energy", -20, "drawGift/5");
    taken->summary = &UiText(card, "Summary", {0, -140}, {520, 110}, "", 28, Ink);
    UiButton(card, "BtnRewardTakenOk", {0, -300}, {260, 100}, QuestGreen, "OK", "CloseRewardTaken",
             [taken] { taken->BtnClose(); });
    panel.SetActive(false);
    return *taken;
}

ReplyHistoryWnd& BuildReplyHistoryWindow(Node& window, GameRoot& gameRoot) {
    Node& history = UiPanel(window, "ReplyHistory", {0, 0}, {CanvasWidth, CanvasHeight}, Backdrop);
    auto* wnd = history.AddComponent<ReplyHistoryWnd>();
    wnd->gameRoot = &gameRoot;
    CloseOnEscape(history, [wnd] { wnd->CloseWnd(); });
    Node& card = UiPanel(history, "Card", {0, 0}, {920, 1300}, Cream);
    wnd->title = &UiText(card, "Title", {0, 570}, {820, 80}, "", 52, Ink);
    wnd->empty = &UiText(card, "Empty", {0, 300}, {760, 160}, ReplyHistoryWnd::NothingYet, 34, Muted);
    // Centres run from 420 down in steps of 190: 420, 230, 40, -150, -340. A row is 170 high,
    // which leaves gaps of 20, and the last one ends at -425, clear of the Close button whose top
    // is at -520.
    for (int i = 0; i < HistoryRows; ++i) {
        Node& row = UiPanel(card, "Row" + std::to_string(i), {0, 420.0f - 190.0f * static_cast<float>(i)}, {840, 170},
                            {1, 1, 1, 0.9f});
        UiLeftText(row, "Text", {0, 22}, {800, 110}, "", 30, Ink);
        UiLeftText(row, "Worth", {0, -55}, {800, 44}, "", 26, Muted);
        wnd->rows.push_back(&row);
    }
    UiButton(card, "BtnCloseHistory", {0, -570}, {260, 100}, QuestGrey, "Close", "CloseReplyHistory",
             [wnd] { wnd->CloseWnd(); });
    history.SetActive(false);
    return *wnd;
}

}  // namespace Scenes
