/*
 * Builds the game root's canvas and the windows on it, then ties their texts, buttons and
 * callbacks to the components that run them. BuildGameRootWindows is the entry point: the village
 * window comes first, because the profile, spin and quest windows take its MainCity. The village,
 * shop and profile windows are hidden once built and are reached later through pointers stored in
 * GameRoot and MainCity. Siblings draw in tree order, so the order of the build calls also decides
 * which window lies over which. Button actions hold raw pointers to components, which must
 * therefore outlive the buttons.
 */
#include "scenes/GameRootWindows.h"

#include <string>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/Prefs.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "login/LoadScene.h"
#include "presentation/BuildingFX.h"
#include "presentation/GameSounds.h"
#include "presentation/swordShineFX.h"
#include "scenes/ClosableWindow.h"
#include "scenes/GameTemplates.h"
#include "scenes/KeepVillageWindow.h"
#include "scenes/QuestWindow.h"
#include "scenes/SoundBanks.h"
#include "scenes/SpinWindows.h"
#include "scenes/UiKit.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"
#include "village/PlayerInfoWnd.h"
#include "village/ShopPfb.h"
#include "village/ShopWnd.h"
#include "village/UIButtonScript.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Node;
using Engine::Vec2;

constexpr Color Shade{0, 0, 0, 0.45f};
constexpr Color Wood{0.72f, 0.5f, 0.3f, 1};
constexpr Color Slate{0.42f, 0.44f, 0.5f, 1};

// The name serves twice: as the text node's own name and, with "Box" added, as the name of the
// panel around it.
struct Counter {
    const char* name;
    const char* icon;
};
// Coins, energy, shields, charges: the reward kinds' pictures.
constexpr Counter Counters[] = {{"TxtCoinNum", "drawGift/1"},
                                {"TxtEnergyNum", "drawGift/5"},
                                {"TxtShieldNum", "drawGift/4"},
                                {"TxtChargeNum", "drawGift/3"}};

// Entry i of both arrays belongs to village slot i, so the two must keep the same order as the
// slots: index 3 is "3FishMarket" here and "Fish Market" below.
constexpr const char* ShopEntryNames[] = {"0Farm", "1Bakery", "2Greengrocer", "3FishMarket", "4JuiceBar", "5TownHall"};
constexpr const char* ShopEntryTitles[] = {"Farm", "Bakery", "Greengrocer", "Fish Market", "Juice Bar", "Town Hall"};

// Reuses a child that is already there, with whatever it holds, instead of adding a second one of
// the same name. A created child may come without a rect, which is why callers check GetRect
// before using it.
Node& ChildOrNew(Node& parent, const char* name) {
    if (Node* found = parent.FindChild(name)) return *found;
    return *parent.CreateChild(name);
}

void BuildCounters(Node& window, MainCity& mainCity) {
    Node& bar = UiPanel(window, "TopBar", {0, 885}, {1060, 130}, {0.25f, 0.55f, 0.85f, 0.9f});
    Node* fields[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Centres fall at -390, -130, 130 and 390. Boxes 240 wide leave gaps of 20, and the outer
        // edges at 510 stay inside the bar's half width of 530.
        const float x = -390.0f + 260.0f * static_cast<float>(i);
        Node& slot = UiPanel(bar, std::string(Counters[i].name) + "Box", {x, 0}, {240, 100}, {1, 1, 1, 0.85f});
        UiIcon(slot, "Icon", {-75, 0}, {80, 80}, Counters[i].icon);
        fields[i] = &UiText(slot, Counters[i].name, {35, 0}, {150, 90}, "0", 40, Ink);
    }
    // The indices follow the order of `Counters`; reordering that table without changing these
    // lines would show one value under another's icon.
    mainCity.txtCoinNum = fields[0];
    mainCity.txtEnergyNum = fields[1];
    mainCity.txtShieldNum = fields[2];
    mainCity.txtChargeNum = fields[3];
}

void BuildOpeners(Node& window, MainCity& mainCity, GameRoot& gameRoot) {
    struct Opener {
        const char* name;
        const char* label;
        const char* operation;
        Color color;
        std::function<void()> run;
    };
    // The actions run long after this function has returned, so they copy these pointers to the
    // components and do not refer to the locals.
    MainCity* city = &mainCity;
    GameRoot* root = &gameRoot;
    const Opener openers[] = {
        {"BtnShop", "Shop", "OpenShopWnd", {0.95f, 0.6f, 0.15f, 1}, [city] { city->OpenShopWnd(); }},
        {"BtnSpin", "Spin", "OpenDrowWnd", {0.9f, 0.3f, 0.45f, 1}, [city] { city->OpenDrowWnd(); }},
        {"BtnAttack", "Attack", "OpenAttackerWnd", {0.85f, 0.2f, 0.2f, 1}, [root] { root->OpenAttackerWnd(); }},
        {"BtnFriends", "Friends", "OpenLstWnd", {0.3f, 0.65f, 0.95f, 1}, [city] { city->OpenLstWnd(); }},
        {"BtnEnergy", "Energy", "OpenAddEnergyWnd", {0.35f, 0.8f, 0.35f, 1}, [city] { city->OpenAddEnergyWnd(); }},
        {"BtnProfile", "Me", "OpenPlayerInfoWnd", {0.6f, 0.4f, 0.85f, 1}, [city] { city->OpenPlayerInfoWnd(); }},
        {"BtnQuests", "Quests", "OpenTaskWnd", {0.1f, 0.7f, 0.65f, 1}, [city] { city->OpenTaskWnd(); }},
    };
    // Seven buttons run from x = -450 to 450 in steps of 150, with gaps of 10 between them. The
    // bound has to follow the number of entries in `openers`.
    for (int i = 0; i < 7; ++i) {
        const Opener& o = openers[i];
        UiButton(window, o.name, {-450.0f + 150.0f * static_cast<float>(i), -840}, {140, 140}, o.color, o.label,
                 o.operation, o.run);
    }
}

// Called last in BuildVillageWindow, so the overlay lies over the counters and buttons while it is
// shown. Within it the flare is created before the sword and is therefore drawn behind it.
void BuildTransition(Node& window, MainCity& mainCity, Engine::Runtime& runtime) {
    Node& overlay = UiPanel(window, "ChangeToFriend", {0, 0}, {CanvasWidth, CanvasHeight}, Shade);
    Node& flare = UiIcon(overlay, "SwordBKG", {0, 0}, {4, 4}, "Raid/flare");
    Node& sword = UiIcon(overlay, "Sword", {0, 0}, {300, 900}, "Raid/sword");
    auto* fx = sword.AddComponent<swordShineFX>();
    fx->swordBKG = &flare;
    // The template is loaded by name, so RegisterGameTemplates has to run before this.
    fx->MagicParticleTemplate = runtime.LoadTemplate(BuildingBurstTemplate);
    overlay.SetActive(false);
    mainCity.changeToFriend = &overlay;
}

Node& BuildVillageWindow(Node& canvas, GameRoot& gameRoot, Engine::Runtime& runtime) {
    Node& window = UiFill(canvas, "MainCity");
    auto* mainCity = window.AddComponent<MainCity>();
    BuildCounters(window, *mainCity);
    BuildOpeners(window, *mainCity, gameRoot);
    BuildMuteButton(window);
    BuildTransition(window, *mainCity, runtime);
    gameRoot.mainCity = mainCity;
    // InitMainCity shows it once a village is built.
    window.SetActive(false);
    return window;
}

// Fills two columns row by row: the parity of the index picks the column, and index / 2 the row.
// Index 0 lands at (-235, 420) and index 5 at (235, -420). Entries of 440 by 390 leave gaps of 30
// both ways. The level and cost texts start empty and are handed to the entry's ShopPfb.
void BuildShopEntry(Node& container, int index) {
    const float x = index % 2 == 0 ? -235.0f : 235.0f;
    const float y = 420.0f - 420.0f * static_cast<float>(index / 2);
    Node& entry = UiPanel(container, ShopEntryNames[index], {x, y}, {440, 390}, Color::White());
    auto* pfb = entry.AddComponent<ShopPfb>();
    UiText(entry, "Name", {0, 160}, {420, 50}, ShopEntryTitles[index], 36, Ink);
    pfb->txtLevel = &UiText(entry, "Level", {0, 120}, {420, 34}, "", 26, Muted);
    Node& icon = UiPanel(entry, "Icon", {0, 25}, {170, 170}, Color::White());
    icon.GetComponent<Engine::Image>()->raycastTarget = false;
    pfb->imageIcon = &icon;
    pfb->txtCostNum = &UiText(entry, "Cost", {0, -85}, {420, 50}, "", 34, Ink);
    // The button takes its name and colour from ShopPfb itself, so both stay in step with what
    // that class declares.
    UiButton(entry, ShopPfb::AddLevelButtonName, {0, -150}, {260, 70}, pfb->affordableColor, "Upgrade", "BtnAddLevel",
             [pfb] { pfb->BtnAddLevel(); });
}

void BuildShop(Node& canvas, GameRoot& gameRoot) {
    Node& window = UiWindow(canvas, "ShopWnd");
    auto* shop = window.AddComponent<ShopWnd>();
    ShopWnd* self = shop;
    // UiWindow has already put a ClosableWindow on the node. Setting `close` sends Escape and a
    // press on the backdrop through Hide, like the X button, where the default would merely
    // deactivate the node.
    window.GetComponent<ClosableWindow>()->close = [self] { self->Hide(); };
    Node& board = UiPanel(window, "Board", {0, 0}, {1000, 1500}, Wood);
    UiText(board, "Title", {0, 680}, {760, 90}, "Building Shop", 56, Color::White());
    Node& container = UiNode(board, "ShopCtt", {0, -20}, {960, 1260});
    // Created in index order, so that child i of the container is the entry of slot i. The bound
    // equals Village::SlotCount and the length of the two name arrays.
    for (int i = 0; i < 6; ++i) BuildShopEntry(container, i);
    shop->shopCtt = &container;
    UiButton(board, "BtnCloseShop", {430, 680}, {110, 110}, {0.85f, 0.25f, 0.2f, 1}, "X", "CloseShopWnd",
             [self] { self->Hide(); });
    window.SetActive(false);
    gameRoot.shopWnd = shop;
}

// A guest's account lives only on this device: signing out loses the village for good, so
// the profile's sign-out asks first.
Node& BuildSignOutConfirm(Node& window, UIButtonScript& signOut) {
    // A child of the profile window, so it is visited after that window and counts as the topmost
    // one: while it is open, Escape dismisses the question before the profile.
    Node& panel = UiWindow(window, "SignOutConfirm");
    Node* self = &panel;
    Node& card = UiPanel(panel, "Card", {0, 0}, {900, 960}, Cream);
    UiText(card, "Title", {0, 380}, {800, 80}, "Sign out?", 52, Ink);
    UiText(card, "Warning", {0, 200}, {800, 260},
           "You are playing as a guest. Once you sign out, this village is gone for good: "
           "no one can sign in to it again. Keep it first by adding your e-mail to it.",
           32, Ink);
    UiButton(card, "BtnKeepPlaying", {0, -150}, {640, 100}, {0.3f, 0.65f, 0.95f, 1}, "Keep playing", "KeepPlaying",
             [self] { self->SetActive(false); });
    // The reference is to the component on the sign-out button's node, not to anything local, so
    // it holds after this function returns for as long as that node lives.
    UiButton(card, "BtnSignOutAnyway", {0, -300}, {640, 100}, {0.85f, 0.25f, 0.2f, 1}, "Sign out and lose it",
             "DisableAutoLogin", [&signOut] { signOut.DisableAutoLogin(); });
    panel.SetActive(false);
    return panel;
}

void BuildProfile(Node& canvas, MainCity& mainCity, GameRoot& gameRoot) {
    Node& window = UiWindow(canvas, "PlayerInfoWnd");
    auto* info = window.AddComponent<PlayerInfoWnd>();
    PlayerInfoWnd* self = info;
    window.GetComponent<ClosableWindow>()->close = [self] { self->Hide(); };
    Node& board = UiPanel(window, "Board", {0, 100}, {900, 900}, Cream);
    UiText(board, "Title", {0, 370}, {800, 80}, "Profile", 56, Ink);
    // The name, the "No name yet" line and the input panel share one spot at y = 230 and stand in
    // for each other. Here just the input is hidden; PlayerInfoWnd gets pointers to all three,
    // with txtName and normalName being the same node.
    Node& name = UiText(board, "TxtName", {0, 230}, {800, 80}, "", 48, Ink);
    info->txtName = &name;
    info->normalName = &name;
    info->noName = &UiText(board, "NoName", {0, 230}, {800, 80}, "No name yet", 44, Muted);
    Node& input = UiPanel(board, "InputName", {0, 230}, {800, 90}, Color::White());
    UiText(input, "Placeholder", {0, 0}, {740, 80}, "Your name", 40, Muted).GetComponent<Engine::Text>()->alignment =
        Engine::TextAlignment::MiddleLeft;
    auto* field = input.AddComponent<Engine::InputField>();
    info->nameCharacterLimit = 24;
    field->onEndEdit.AddListener("InputBoxChangeEnd",
                                 [self](const std::string& text) { self->InputBoxChangeEnd(text); });
    input.SetActive(false);
    info->inputField = &input;
    // The id is for support and friends' searches: a small labelled line, not a headline.
    UiText(board, "IdLabel", {0, 150}, {800, 40}, "Player ID", 26, Muted);
    info->txtId = &UiText(board, "TxtId", {0, 110}, {800, 44}, "", 26, Muted);
    UiIcon(board, "CoinIcon", {-120, 10}, {80, 80}, "drawGift/1");
    info->txtCoinNum = &UiText(board, "TxtCoinNum", {40, 10}, {240, 80}, "", 44, Ink);
    UiButton(board, "BtnChangeName", {-160, -330}, {260, 110}, {0.3f, 0.65f, 0.95f, 1}, "Rename", "BtnChangeName",
             [self] { self->BtnChangeName(); });
    UiButton(board, "BtnClosePlayerInfo", {160, -330}, {260, 110}, {0.85f, 0.25f, 0.2f, 1}, "Close",
             "ClosePlayerInfoWnd", [self] { self->Hide(); });

    // Local sign-out: the device forgets the player and the login scene comes back. The
    // inbox's button goes beside it (NoticeWindows).
    Engine::Button& button = UiButton(board, "BtnSignOut", {160, -100}, {260, 90}, Slate, "Sign out", "BtnSignOut",
                                      [self] { self->BtnSignOut(); });
    // The button itself calls PlayerInfoWnd's BtnSignOut. The sign-out proper sits in this script
    // and reaches the window as the `signOut` callback, next to the guest test and the
    // confirmation panel.
    auto* script = button.GetNode()->AddComponent<UIButtonScript>();
    script->gameRoot = &gameRoot;
    script->mainCity = &mainCity;
    info->signOut = [script] { script->DisableAutoLogin(); };
    Engine::Runtime& runtime = canvas.GetRuntime();
    // Looks the key up at each call rather than once while building, so the answer changes as soon
    // as the key is stored or removed.
    info->playsAsGuest = [&runtime] { return runtime.GetPrefs().HasKey(LoadScene::GuestEmailKey); };
    info->signOutConfirm = &BuildSignOutConfirm(window, *script);
    window.SetActive(false);
    mainCity.playerInfoWnd = info;
    // Has to follow BuildSignOutConfirm, as it needs the finished panel. The child is found by
    // name and dereferenced at once, so the name must stay "Card" in both places.
    BuildKeepVillageWindow(canvas, *info, board, *info->signOutConfirm->FindChild("Card"));
}

}  // namespace

void BuildGameRootWindows(Node& gameRootNode, GameRoot& gameRoot) {
    Engine::Runtime& runtime = gameRootNode.GetRuntime();
    runtime.Build([&] {
        RegisterGameTemplates(runtime);
        BuildingFX* fx = gameRootNode.GetComponent<BuildingFX>();
        // A BuildingFX already on the node is kept, and the default burst is added just when it
        // has no templates of its own.
        if (!fx) fx = gameRootNode.AddComponent<BuildingFX>();
        if (fx->ParticleEffectTemplates.empty())
            fx->ParticleEffectTemplates.push_back(runtime.LoadTemplate(BuildingBurstTemplate));
        gameRoot.buildingFX = fx;
        BuildGameSounds(gameRootNode);

        // The canvas may already exist under the game root; it is then reused, and a rect it
        // already has is not stretched again.
        Node& canvas = ChildOrNew(gameRootNode, "Canvas");
        if (!canvas.GetRect()) canvas.AddRect().Stretch();
        // The game root has no rect, so its canvas takes the screen itself.
        canvas.GetRect()->screenSpace = true;
        Node& village = BuildVillageWindow(canvas, gameRoot, runtime);
        BuildShop(canvas, gameRoot);
        BuildProfile(canvas, *village.GetComponent<MainCity>(), gameRoot);
        BuildSpinWindows(canvas, gameRoot, *village.GetComponent<MainCity>());
        BuildQuestWindows(canvas, village, *village.GetComponent<MainCity>(), gameRoot);
        canvas.AddComponent<WindowCloser>();
        // Tips go over every window.
        Node& tips = ChildOrNew(canvas, "TipsCtt");
        if (!tips.GetRect()) tips.AddRect().Stretch();
        // A "TipsCtt" that was there before the windows would lie beneath them, so it is moved to
        // the end of the canvas's children.
        tips.SetAsLastSibling();
        // Runs after the windows above are built, so that their buttons are already in the
        // canvas's tree. A window added later would not have been there for this call.
        GameSounds::AddClickSounds(canvas);
    });
}

}  // namespace Scenes
