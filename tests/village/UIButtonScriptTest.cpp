/*
 * Drives the village's button component the way a player's clicks would and checks what each
 * action leaves behind in the player record, the on-screen counters, the scene nodes, the
 * preferences and the backend. The fixture builds a village, then a panel holding one button with
 * an image and two children, wired to the shared game root and city. Tests put their starting
 * values straight into the live record or nodes, call one button method and compare. Where saving
 * or signing in takes time, they settle the runtime before reading the result.
 */
#include <gtest/gtest.h>

#include <functional>

#include "GameRootFixture.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "framework/NumberText.h"
#include "framework/RFrameWork.h"
#include "records/NewPlayerRecords.h"
#include "village/UIButtonScript.h"

namespace {

using VillageTesting::GameRootScene;

struct UIButtonScriptTest : GameRootScene {
    UIButtonScript* button = nullptr;
    Engine::Node* parent = nullptr;

    void SetUp() override {
        GameRootScene::SetUp();
        // A fatal assertion in the base setup only returns from that function, so without this
        // check the village would be built on a half-made scene.
        if (HasFatalFailure()) return;
        BuildVillage();
        runtime.Build([&] {
            parent = runtime.CreateNode("Panel");
            Engine::Node* node = parent->CreateChild("Button");
            node->AddComponent<Engine::Image>();
            node->CreateChild("first");
            node->CreateChild("second");
            button = node->AddComponent<UIButtonScript>();
            button->gameRoot = root;
            button->mainCity = city;
        });
    }

    // Positions count from zero within the first area, so building 2 is the third entry. The
    // reference points into the live record, so writing through it changes what the button sees.
    Building& Slot(int p) { return Record()->areas->at(0).buildings->at(static_cast<size_t>(p)); }

    // Returns the live queue, not a copy: tips stay in it from one case to the next until a test
    // clears it.
    static const std::deque<std::string>& Tips() { return Lumenkit::RFrameWork::Instance()->tipsQueue; }
};

struct RepairCase {
    int32_t level;
    double coins;
    bool repaired;
    double coinsAfter;
};

// Building 2 costs 150 × (1, 1.5, 2) at levels 1, 2, 3: 225 at level 2, 300 at level 3.
TEST_F(UIButtonScriptTest, FixBuildingPaysTheLevelsPriceOrShowsTheTip) {
    // The cases sit on the edges of the price: exactly enough, one coin short (299 against 300),
    // exactly enough again, then a fractional purse where 1000.5 - 300 leaves 700.5. That last
    // result is also what the stored record is checked for after the loop.
    for (const RepairCase c : {RepairCase{2, 225, true, 0}, RepairCase{3, 299, false, 299}, RepairCase{3, 300, true, 0},
                               RepairCase{3, 1000.5, true, 700.5}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", coins " << c.coins);
        Slot(2).level = c.level;
        Slot(2).brokenness = 2;
        Record()->coin = c.coins;
        // The coins were written directly into the record, so the counter is refreshed here; the
        // refused case expects it to read 299 although nothing is paid.
        city->RefreshPropsShow();
        // Clears what the previous pass left. Without this, the third case would still find the
        // second one's tip, and its count of writes would include earlier repairs.
        Lumenkit::RFrameWork::Instance()->tipsQueue.clear();
        root->buildingFX->cor.Stop();
        backend->sets.clear();

        button->FixBuilding(2);

        EXPECT_EQ(Record()->coin, c.coinsAfter);
        EXPECT_EQ(TextOf(txtCoin), Lumenkit::NumberText(Record()->coin)) << "the counter shows the payment at once";
        EXPECT_EQ(Slot(2).brokenness, c.repaired ? 0 : 2);
        EXPECT_EQ(root->buildingFX->cor.IsRunning(), c.repaired);  // the repair effect
        // A repair changes both coins and brokenness, yet must reach the backend as a single
        // write; a refusal writes nothing.
        EXPECT_EQ(PlayerWrites(), c.repaired ? 1 : 0);
        EXPECT_EQ(Tips(), c.repaired ? std::deque<std::string>{} : std::deque<std::string>{"Not enough coins."});
    }
    Settle();
    EXPECT_EQ(Stored().coin, 700.5);
    EXPECT_EQ(Stored().areas->at(0).buildings->at(2).brokenness, 0);
}

TEST_F(UIButtonScriptTest, TheRepairPriceIsComputedInSinglePrecision) {
    // 0.7f × 10 is 6.99999988 in double precision but rounds to 7 in single precision.
    damage->factors = {0.7f};
    damage->startingFixPrices = {10};
    Slot(0).level = 1;
    Slot(0).brokenness = 1;
    // Exactly the rounded price. Charging 6.99999988 instead would leave a sliver of a coin, and
    // the comparison with 0 would fail.
    Record()->coin = 7;
    button->FixBuilding(0);
    EXPECT_EQ(Record()->coin, 0);
    EXPECT_EQ(Slot(0).brokenness, 0);
}

TEST_F(UIButtonScriptTest, ALevelWithoutAPriceRepairsNothing) {
    Slot(1).level = 4;  // the factors stop at level 3
    Slot(1).brokenness = 1;
    const double coins = Record()->coin;
    Engine::LogCapture log(runtime.GetLog());
    button->FixBuilding(1);
    EXPECT_EQ(Record()->coin, coins);
    EXPECT_EQ(Slot(1).brokenness, 1);
    EXPECT_TRUE(log.ContainsPart(Engine::LogLevel::Error, "no repair price for building 1"));
}

TEST_F(UIButtonScriptTest, PointButtonsGoThroughTheGameRootsCaps) {
    // Starts below the cap so that the addition crosses it: 8 + 5 would be 13, but the energy
    // stops at 10.
    Record()->energy = 8;
    button->AddEnergyPoints(5);
    EXPECT_EQ(Record()->energy, 10);
    const int32_t charges = Record()->charge;
    button->AddChargePoints(3);
    EXPECT_EQ(Record()->charge, charges + 3);
    EXPECT_EQ(TextOf(txtCharge), std::to_string(charges + 3));
}

TEST_F(UIButtonScriptTest, ToggleMuteTwiceReturnsToFullVolumeAndTheSoundOnPicture) {
    const auto on = std::make_shared<Engine::Sprite>();
    const auto off = std::make_shared<Engine::Sprite>();
    // The order matters: the first sprite is the sound-on picture, the second the muted one.
    button->spriteList = {on, off};
    auto* image = button->GetNode()->GetComponent<Engine::Image>();
    image->sprite = on;
    button->ToggleMute();
    EXPECT_EQ(runtime.MasterVolume(), 0.0f);
    EXPECT_EQ(image->sprite, off);
    button->ToggleMute();
    EXPECT_EQ(runtime.MasterVolume(), 1.0f);
    EXPECT_EQ(image->sprite, on);

    // The choice outlives the run and a sign-out: a button made later (the next run's) takes it up.
    button->ToggleMute();
    button->DisableAutoLogin();
    // Volume and picture are set to the opposite of the saved choice, so only RestoreMute can
    // account for the muted state checked next.
    runtime.SetMasterVolume(1);
    image->sprite = on;
    button->RestoreMute();
    EXPECT_EQ(runtime.MasterVolume(), 0.0f);
    EXPECT_EQ(image->sprite, off);
    button->ToggleMute();
    runtime.SetMasterVolume(0);
    button->RestoreMute();
    EXPECT_EQ(runtime.MasterVolume(), 1.0f);
    EXPECT_EQ(image->sprite, on);
}

TEST_F(UIButtonScriptTest, DisableAutoLoginClearsThePreferencesAndReturnsToTheLoginScene) {
    Engine::Prefs& prefs = runtime.GetPrefs();
    prefs.SetString("PlayerID", playerId);
    prefs.SetInt("q001000d", 14);
    prefs.Protected().Set("credential", "kept secret");
    FirebaseController::signedIn = true;
    root->hasInitialized = true;
    bool loginSceneBuilt = false;
    runtime.RegisterScene("LoadScene", [&](Engine::Runtime&) { loginSceneBuilt = true; });

    button->DisableAutoLogin();

    EXPECT_FALSE(prefs.HasKey("PlayerID"));
    EXPECT_FALSE(prefs.HasKey("q001000d"));
    EXPECT_FALSE(prefs.Protected().Get("credential"));
    EXPECT_FALSE(FirebaseController::signedIn);
    EXPECT_FALSE(backend->CurrentUser());
    EXPECT_FALSE(root->hasInitialized);
    EXPECT_FALSE(city->GetNode()->ActiveSelf());
    EXPECT_FALSE(loginSceneBuilt);  // after the frame
    // The scene change waits for the next step. Checks on the old city and root therefore come
    // before it, and afterwards only the runtime is asked.
    runtime.Step(0.02f);
    EXPECT_TRUE(loginSceneBuilt);
    EXPECT_EQ(runtime.ActiveSceneName(), "LoadScene");
}

TEST_F(UIButtonScriptTest, DisableAutoLoginClosesEveryWindowOfTheGameRootButLeavesTheTips) {
    Engine::Node* canvas = nullptr;
    runtime.Build([&] {
        canvas = root->GetNode()->CreateChild("Canvas");
        // The third name stands for a window added in future: it must close too, without the test
        // relying on a known window name.
        for (const char* name : {"ShopWnd", "PlayerInfoWnd", "SomeLaterWindow", "TipsCtt"}) canvas->CreateChild(name);
    });
    runtime.RegisterScene("LoadScene", [](Engine::Runtime&) {});
    button->DisableAutoLogin();
    for (const char* name : {"ShopWnd", "PlayerInfoWnd", "SomeLaterWindow"})
        EXPECT_FALSE(canvas->FindChild(name)->ActiveSelf()) << name;
    EXPECT_TRUE(canvas->FindChild("TipsCtt")->ActiveSelf());
}

TEST_F(UIButtonScriptTest, GoToURLOpensTheButtonsAddress) {
    std::vector<std::string> opened;
    // Replaces the opener so the address is recorded instead of being opened outside the test.
    runtime.GetApp().SetOpener([&](const std::string& address) { opened.push_back(address); });
    button->stringInput = "https://example.com/store";
    button->GoToURL();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/store"}));
}

TEST_F(UIButtonScriptTest, AddFriendSearchesTheTypedAddressAndEmptiesTheField) {
    // Bob's account and record, made behind ann's back; then ann signs in again.
    const std::string bobId = MakeAccount("bob@example.com");
    ASSERT_FALSE(bobId.empty());
    local->SignIn("ann@example.com", TestSupport::password, [](const Cloud::AuthResult&) {});
    Settle();

    Engine::InputField* field = nullptr;
    runtime.Build([&] { field = runtime.CreateNode("EmailField")->AddComponent<Engine::InputField>(); });
    field->SetTextAndNotify("bob@example.com");
    // AddFriend reaches its input field through this list, which EnableDisableThese uses for the
    // nodes to show.
    button->enableThese = {field->GetNode()};
    button->AddFriend();
    // The friend arrives asynchronously, so this waits on the record itself; the list may not
    // exist yet, hence the null check before the test for emptiness.
    Settle([&] { return Record()->friends && !Record()->friends->empty(); });
    EXPECT_EQ(field->GetText(), "") << "once the friend is added";
    ASSERT_TRUE(Record()->friends);
    ASSERT_EQ(Record()->friends->size(), 1u);
    EXPECT_EQ(Record()->friends->at(0).playerId, bobId);
    EXPECT_EQ(Record()->friends->at(0).playerName, std::optional<std::string>("bob@example.com"));
}

TEST_F(UIButtonScriptTest, EnableDisableTheseShowsThenHides) {
    Engine::Node* a = runtime.CreateNode("a");
    Engine::Node* b = runtime.CreateNode("b");
    a->SetActive(false);
    // A node in both lists ends hidden: the hiding comes second.
    button->enableThese = {a, b, nullptr};
    button->disableThese = {b};
    button->EnableDisableThese();
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_FALSE(b->ActiveSelf());
}

TEST_F(UIButtonScriptTest, SetChildSetChild1AndSetParentSwitchTheirNode) {
    Engine::Node* self = button->GetNode();
    const struct {
        void (UIButtonScript::*action)(bool);
        Engine::Node* target;
    } cases[] = {{&UIButtonScript::SetChild, self->Child(0)},
                 {&UIButtonScript::SetChild1, self->Child(1)},
                 {&UIButtonScript::SetParent, parent}};
    // Switches off first, because the nodes start active and a call that did nothing would
    // otherwise pass. Each case ends switched on, leaving the next one a fully active tree.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target->Name());
        std::invoke(c.action, button, false);
        EXPECT_FALSE(c.target->ActiveSelf());
        std::invoke(c.action, button, true);
        EXPECT_TRUE(c.target->ActiveSelf());
    }
    EXPECT_TRUE(self->Child(1)->ActiveSelf());
}

}  // namespace
