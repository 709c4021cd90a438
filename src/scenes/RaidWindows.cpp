/*
 * Assembles the raid's screens under one canvas and wires them to the game root and the village
 * window. BuildRaidWindows registers the templates, looks up the GameRoot above the canvas, then
 * builds the friend city, the attack window, the friend list, the profile picture and the notices,
 * in that order. The three raid windows are built inactive; other code reaches them through the
 * pointers stored in GameRoot and MainCity. Button actions hold plain pointers to components, so
 * those components must live as long as the buttons.
 */
#include "scenes/RaidWindows.h"

#include <string>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "presentation/ParticleSummoner.h"
#include "presentation/ShieldBreak.h"
#include "raid/AttackRedirectionWatcher.h"
#include "raid/BeAttackFriendWnd.h"
#include "raid/FriendCity.h"
#include "raid/FriendListWnd.h"
#include "raid/ProfilePicture.h"
#include "raid/SetSameAsFriendCoins.h"
#include "scenes/ListLayout.h"
#include "scenes/NoticeWindows.h"
#include "scenes/RaidTemplates.h"
#include "scenes/SpinTemplates.h"
#include "scenes/UiKit.h"
#include "village/ExtraCoinsWatcher.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"
#include "village/PlayerInfoWnd.h"
#include "village/ProfPicWatcher.h"
#include "village/UIButtonScript.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Node;

constexpr Color Shade{0, 0, 0, 0.5f};
constexpr Color Bar{0.55f, 0.15f, 0.15f, 0.88f};
constexpr Color Pill{1, 1, 1, 0.88f};
constexpr Color Sky{0.3f, 0.65f, 0.95f, 1};

Node& LeftText(Node& parent, const char* name, Engine::Vec2 centre, Engine::Vec2 size, const std::string& text,
               int fontSize, Color color) {
    Node& node = UiText(parent, name, centre, size, text, fontSize, color);
    node.GetComponent<Engine::Text>()->alignment = Engine::TextAlignment::MiddleLeft;
    return node;
}

// A one-line input with a placeholder; the driver finds it by `operation`. The buttons
// beside the field read its text when pressed.
Engine::InputField& Input(Node& parent, const char* name, Engine::Vec2 centre, float width,
                          const std::string& placeholder, Engine::InputContentType type, const char* operation) {
    return UiInput(parent, name, centre, width, placeholder, type, operation);
}

// The friend's name and coins along the top, the charges, the loot and the way home along
// the bottom, the attack targets in between.
void BuildFriendBars(Node& window, FriendCity& city, GameRoot& gameRoot) {
    Node& top = UiPanel(window, "FriendBar", {0, 860}, {1060, 190}, Bar);
    Node& picture = UiIcon(top, "FriendPicture", {-430, 0}, {150, 150}, "Raid/avatar");
    city.friendPicture = picture.AddComponent<ProfilePicture>();
    // The game root holds the friend's name, as a Text component, while the picture and the
    // counters below are handed to FriendCity.
    gameRoot.friendName =
        LeftText(top, "TxtFriendName", {-70, 40}, {560, 80}, "", 34, Color::White()).GetComponent<Engine::Text>();
    LeftText(top, "Hint", {-70, -40}, {560, 60}, "Pick a building to raid!", 30, {1, 0.9f, 0.75f, 1});
    Node& coins = UiPanel(top, "FriendCoinsBox", {370, 0}, {280, 100}, Pill);
    UiIcon(coins, "Icon", {-90, 0}, {80, 80}, "drawGift/1");
    // Neither FriendCity nor the game root gets a pointer to this counter; the component on the
    // text itself looks after it.
    UiText(coins, "TxtFriendCoins", {40, 0}, {180, 90}, "", 40, Ink).AddComponent<SetSameAsFriendCoins>();
    // A child of the window and not of the bar, at the same x as the coins box. The bar's lower
    // edge is at 860 - 95 = 765 and the float's upper edge at 710 + 45 = 755, so it hangs just
    // below. The colour's alpha of 0 keeps it unseen at first.
    Node& change = UiText(window, "FriendCoinsFloat", {370, 710}, {260, 90}, "", 40, {1, 0.86f, 0.3f, 0});
    auto* watcher = change.AddComponent<ExtraCoinsWatcher>();
    watcher->countertype = ExtraCoinsWatcher::Countertype::FriendCoins;
    // At rest until the friend's coins change.
    watcher->countUpTimer.KillTime();
    watcher->fadeTimer.KillTime();
    city.friendCoinsFloat = watcher;

    Node& bottom = UiPanel(window, "RaidBar", {0, -850}, {1060, 170}, Bar);
    Node& charges = UiPanel(bottom, "ChargeBox", {-380, 0}, {240, 100}, Pill);
    UiIcon(charges, "Icon", {-75, 0}, {80, 80}, "drawGift/3");
    city.txtChargeNum = &UiText(charges, "TxtChargeNum", {35, 0}, {150, 90}, "0", 40, Ink);
    Node& loot = UiPanel(bottom, "LootBox", {-90, 0}, {280, 100}, Pill);
    UiIcon(loot, "Icon", {-95, 0}, {80, 80}, "Raid/loot");
    city.txtAddCoin = &UiText(loot, "TxtAddCoin", {40, 0}, {180, 90}, "0", 40, Ink);
    GameRoot* root = &gameRoot;
    UiButton(bottom, "BtnHome", {330, 0}, {300, 120}, Go, "Home", "GoBackToVillageFromAttacking",
             [root] { root->GoBackToVillageFromAttacking(); });
}

// Needs both template sets registered: the shield break comes from the spin templates, the smoke
// and debris from the raid's own.
void BuildFriendCity(Node& canvas, GameRoot& gameRoot) {
    Engine::Runtime& runtime = canvas.GetRuntime();
    Node& window = UiFill(canvas, "FriendCity");
    auto* city = window.AddComponent<FriendCity>();
    city->gameRoot = &gameRoot;
    city->attackTarCtt = &UiFill(window, "AttackTarCtt");
    BuildFriendBars(window, *city, gameRoot);
    // If no instance comes back, shieldBreak is not assigned here and the rest of the window is
    // still built.
    if (Node* shield = runtime.Instantiate(ShieldBreakTemplate, &window)) {
        shield->GetRect()->anchoredPosition = {0, 250};
        city->shieldBreak = shield->GetComponent<ShieldBreak>();
    }
    // Only the template is kept, as with the debris below; nothing is instantiated while the
    // window is being built.
    city->shieldSmokeTemplate = runtime.LoadTemplate(RaidSmokeTemplate);
    auto* summoner = window.AddComponent<ParticleSummoner>();
    summoner->Particles = {runtime.LoadTemplate(RaidDebrisTemplate)};
    city->particleSummoner = summoner;
    window.SetActive(false);
    gameRoot.friendCity = city;
    // The game root's mainCity has to be set before this runs; without it swordGraphic is left as
    // it was.
    if (gameRoot.mainCity) gameRoot.swordGraphic = gameRoot.mainCity->changeToFriend;
    // The watcher gets a node of its own on the canvas because the window has just been made
    // inactive, and a component inside it would share that state.
    canvas.CreateChild("AttackRedirectionWatcher")->AddComponent<AttackRedirectionWatcher>();
    // Repeats the name of the node created above; change the two together.
    gameRoot.keptOnSignOut.push_back("AttackRedirectionWatcher");
}

// A shaded window with a board, its title and a list container; returns the container.
Node& ListWindow(Node& window, const char* title, const char* subtitle, float boardHeight) {
    // The layout follows from boardHeight. For 1400 the title is centred at 620 and the subtitle
    // at 550, and the list is 1400 - 340 = 1060 high. Its first row is centred at 530 - 85 = 445,
    // so a row 150 high begins 10 below the list's upper edge. Callers find the board again by the
    // name "Board".
    window.AddComponent<Engine::Image>()->color = Shade;
    Node& board = UiPanel(window, "Board", {0, 40}, {980, boardHeight}, Cream);
    UiText(board, "Title", {0, boardHeight / 2 - 80}, {760, 90}, title, 56, Ink);
    UiText(board, "Subtitle", {0, boardHeight / 2 - 150}, {860, 50}, subtitle, 30, Muted);
    Node& list = UiNode(board, "ListCtt", {0, 0}, {900, boardHeight - 340});
    auto* layout = list.AddComponent<ListLayout>();
    layout->top = (boardHeight - 340) / 2 - RaidRowSpacing / 2;
    layout->spacing = RaidRowSpacing;
    return list;
}

BeAttackFriendWnd& BuildAttackWindow(Node& canvas, GameRoot& gameRoot) {
    Node& window = UiFill(canvas, "BeAttackFriendWnd");
    auto* attack = window.AddComponent<BeAttackFriendWnd>();
    CloseOnEscape(window, [attack] { attack->CloseWnd(); });
    attack->listCtt = &ListWindow(window, "Raid a friend", "Each hit spends one attack charge", 1400);
    BeAttackFriendWnd* self = attack;
    // ListWindow must have run before this, since it creates the board that is looked up and
    // dereferenced here. The button's y of 620 is the title's height, 1400 / 2 - 80, so it has to
    // move if the board's height changes.
    UiButton(*window.FindChild("Board"), "BtnCloseAttack", {420, 620}, {110, 110}, Danger, "X", "CloseAttackerWnd",
             [self] { self->CloseWnd(); });
    window.SetActive(false);
    gameRoot.attackFriendWnd = attack;
    return *attack;
}

void BuildFriendList(Node& canvas, MainCity* mainCity) {
    Node& window = UiFill(canvas, "FriendListWnd");
    auto* list = window.AddComponent<FriendListWnd>();
    CloseOnEscape(window, [list] { list->CloseWnd(); });
    list->listCtt = &ListWindow(window, "Friends", "Raid them, or add a friend by e-mail", 1500);
    Node& board = *window.FindChild("Board");
    FriendListWnd* self = list;
    // Level with the title again: 1500 / 2 - 80 = 670.
    UiButton(board, "BtnCloseFriends", {420, 670}, {110, 110}, Danger, "X", "CloseWnd", [self] { self->CloseWnd(); });
    // With a board of 1500 the list is 1160 high and ends at -580. The field and its button are
    // centred at -660, in the strip between the list and the board's lower edge at -750.
    Engine::InputField& email = Input(board, "InputFriendEmail", {-120, -660}, 640, "Friend's e-mail",
                                      Engine::InputContentType::EmailAddress, "InputFriendEmail");
    // Created with an empty action because the script that handles the press lives on the button's
    // own node, which must exist first. The listener is added once the script has been given the
    // input field.
    Engine::Button& add = UiButton(board, "BtnAddFriend", {335, -660}, {220, 100}, Go, "Add", "AddFriend", {});
    auto* script = add.GetNode()->AddComponent<UIButtonScript>();
    script->enableThese = {email.GetNode()};
    add.onClick.AddListener("AddFriend", [script] { script->AddFriend(); });
    window.SetActive(false);
    // Without a village window the friend list is still built, but no pointer to it is stored.
    if (mainCity) mainCity->friendListWnd = list;
}

// The player's picture on the profile board, and the address field that changes it.
void BuildProfilePicture(MainCity* mainCity) {
    // Each lookup passes a null on to the next, so the single test of the board covers a missing
    // village window, a missing profile window and a missing board. In these cases an error is
    // logged and only this part is skipped; the caller goes on with the notices.
    PlayerInfoWnd* info = mainCity ? mainCity->playerInfoWnd : nullptr;
    Node* window = info ? info->GetNode() : nullptr;
    Node* board = window ? window->FindChild("Board") : nullptr;
    if (!board) {
        Engine::Runtime::Current().GetLog().Error("BuildRaidWindows: no profile window; its picture is not built");
        return;
    }
    Node& picture = UiIcon(*board, "ProfilePicture", {-320, 320}, {170, 170}, "Raid/avatar");
    auto* watcher = picture.AddComponent<ProfPicWatcher>();
    // This picture is given a watcher, unlike those in the rows and in the friend bar, which are
    // created without one.
    picture.AddComponent<ProfilePicture>()->watcher = watcher;
    // Attached to the window and not to the board, so its position is measured from the window's
    // centre.
    Node& bar = UiPanel(*window, "PictureBar", {0, -470}, {900, 150}, Cream);
    Engine::InputField& address = Input(bar, "InputPicture", {-120, 0}, 600, "Picture address (https://…)",
                                        Engine::InputContentType::Standard, "InputPictureAddress");
    address.characterLimit = 2000;
    Engine::Button& set = UiButton(bar, "BtnSetPicture", {315, 0}, {220, 100}, Sky, "Set picture", "SetProfilePic", {});
    auto* script = set.GetNode()->AddComponent<UIButtonScript>();
    // Hands the script the two nodes its action concerns: the address field first, the picture
    // second.
    script->enableThese = {address.GetNode(), &picture};
    set.onClick.AddListener("SetProfilePic", [script] { script->SetProfilePic(); });
}

}  // namespace

BeAttackFriendWnd& BuildRaidWindows(Node& canvas) {
    Engine::Runtime& runtime = canvas.GetRuntime();
    // Both registrations come before any window is built, because BuildFriendCity loads the smoke,
    // debris and shield break by name.
    RegisterRaidTemplates(runtime);
    RegisterSpinTemplates(runtime);
    GameRoot* gameRoot = canvas.GetComponentInParent<GameRoot>();
    if (!gameRoot) {
        runtime.GetLog().Error("BuildRaidWindows: the canvas is not under the game root; the raid is not built");
        // The function returns a reference, so even here it needs a real component. The caller
        // gets an inactive window without list or buttons, and BuildSpinWindows can still pass its
        // address to the ChargeWatcher.
        Node& window = UiFill(canvas, "BeAttackFriendWnd");
        window.SetActive(false);
        return *window.AddComponent<BeAttackFriendWnd>();
    }
    BuildFriendCity(canvas, *gameRoot);
    BeAttackFriendWnd& attack = BuildAttackWindow(canvas, *gameRoot);
    BuildFriendList(canvas, gameRoot->mainCity);
    BuildProfilePicture(gameRoot->mainCity);
    // Comes after the attack window because the notices take a reference to it.
    BuildNoticeWindows(canvas, *gameRoot, attack);
    return attack;
}

}  // namespace Scenes
