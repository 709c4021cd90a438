// The testers' keys: the back-quote switch, the toggles, the actions, and the setting that
// keeps them away from a release.
#include <gtest/gtest.h>

#include "RaidFixture.h"
#include "cloud/GameSettings.h"
#include "common/DataFolder.h"
#include "engine/Input.h"
#include "login/DebugController.h"
#include "scenes/LoadSceneBuilder.h"
#include "village/DevicePrefsController.h"
#include "village/MainCity.h"

namespace RaidTests {
namespace {

using Engine::KeyCode;

// Adds a controller with its keys enabled to the raid scene, and three objects for the keypad
// digits 0 to 2 to switch. Debug mode itself starts off, so tests of the other keys turn it on
// first.
class DebugControllerTest : public RaidScene {
protected:
    DebugController* keys = nullptr;
    std::vector<Engine::Node*> toggles;

    void SetUp() override {
        RaidScene::SetUp();
        if (HasFatalFailure()) return;
        runtime.Build([&] {
            runtime.CreateNode("DevicePrefsController")->AddComponent<DevicePrefsController>();
            keys = runtime.CreateNode("DebugController")->AddComponent<DebugController>();
            keys->keysEnabled = true;
            for (int i = 0; i < 3; ++i) {
                toggles.push_back(runtime.CreateNode("Toggle" + std::to_string(i)));
                // The position in toggleObjects is the keypad digit that switches the object. With
                // three entries, digits from 3 upwards have none.
                keys->toggleObjects.push_back(toggles.back()->Ref());
            }
        });
    }

    // The frame after the press lets the controller see the key go down. The frame after the
    // release lets it see the key up, so that the same key pressed again counts as a new press.
    void Key(KeyCode key) {
        runtime.GetInput().PressKey(key);
        runtime.Step(0.02f);
        runtime.GetInput().ReleaseKey(key);
        runtime.Step(0.02f);
    }
    void DebugMode(bool on) {
        // Back-quote flips the mode, so it is pressed just when the mode differs from the one
        // wanted. An unconditional press would turn a mode that is already on back off.
        if (keys->IsDebugMode != on) Key(KeyCode::BackQuote);
        ASSERT_EQ(keys->IsDebugMode, on);
    }
    // Collects one field, chosen by a pointer to member, from every building of the first area.
    // The areas and that area's buildings must both be present in the record, as they are
    // dereferenced unchecked.
    static std::vector<int32_t> Slots(int32_t Building::*field) {
        std::vector<int32_t> values;
        for (const Building& b : *(*Record()->areas)[0].buildings) values.push_back(b.*field);
        return values;
    }
};

// A friend is made first so that keypad 1 would have somebody to raid. Without one, the check that
// no visit is under way would prove little.
TEST_F(DebugControllerTest, WithDebugModeOffOnlyTheBackQuoteKeyDoesAnything) {
    MakeFriend("bob@example.com");
    const KeyCode others[] = {KeyCode::Keypad0, KeyCode::Keypad1, KeyCode::Keypad2, KeyCode::Keypad3,
                              KeyCode::Keypad4, KeyCode::Keypad5, KeyCode::Keypad6, KeyCode::Keypad7,
                              KeyCode::Keypad8, KeyCode::Keypad9, KeyCode::B,       KeyCode::L};
    Settle();
    // This is a copy of the whole record, taken after pending work has settled, so a change to any
    // compared field by any of the twelve keys shows up.
    const PlayerData before = *Record();
    for (const KeyCode key : others) {
        SCOPED_TRACE(Engine::KeyCodeName(key));
        Key(key);
        EXPECT_EQ(*Record(), before);
        for (Engine::Node* toggle : toggles) EXPECT_TRUE(toggle->ActiveSelf());
        EXPECT_FALSE(root->VisitUnderWay());
        EXPECT_TRUE(ShownTips().empty());
    }
    Key(KeyCode::BackQuote);
    EXPECT_TRUE(keys->IsDebugMode);
}

TEST_F(DebugControllerTest, BackQuoteSwitchesTheModeAndSaysSo) {
    Key(KeyCode::BackQuote);
    Key(KeyCode::BackQuote);
    EXPECT_EQ(ShownTips(), (std::vector<std::string>{"Debug mode is True", "Debug mode is False"}));
    EXPECT_FALSE(keys->IsDebugMode);
}

// Keypad 4 would add 10000 coins if it worked, so the unchanged 2000 shows that it did nothing.
TEST_F(DebugControllerTest, WithoutTheSettingNoKeyAnswersNotEvenBackQuote) {
    keys->keysEnabled = false;
    Key(KeyCode::BackQuote);
    Key(KeyCode::Keypad4);
    EXPECT_FALSE(keys->IsDebugMode);
    EXPECT_EQ(Record()->coin, 2000);
    EXPECT_TRUE(ShownTips().empty());
}

TEST_F(DebugControllerTest, TheActionKeysChangeTheVillage) {
    DebugMode(true);
    struct Case {
        const char* what;
        std::function<void()> before;
        KeyCode key;
        std::function<void()> check;
    };
    // The rows run in order on one record and build on each other: keypad 3 repairs what keypad 2
    // broke. Keypad 5 is tried from 1200 and from 20 because it sets the coins to 501 and does not
    // subtract. Keypad 4 adds 10000 (100 becomes 10100) and keypad 0 adds 5 energy (2 becomes 7).
    const Case cases[] = {
        {"keypad 5 from 1200 coins", [] { Record()->coin = 1200; }, KeyCode::Keypad5,
         [] { EXPECT_EQ(Record()->coin, 501); }},
        {"keypad 5 from 20 coins", [] { Record()->coin = 20; }, KeyCode::Keypad5,
         [] { EXPECT_EQ(Record()->coin, 501); }},
        {"keypad 4", [] { Record()->coin = 100; }, KeyCode::Keypad4, [] { EXPECT_EQ(Record()->coin, 10100); }},
        {"keypad 0", [] { Record()->energy = 2; }, KeyCode::Keypad0, [] { EXPECT_EQ(Record()->energy, 7); }},
        {"keypad 2", {}, KeyCode::Keypad2, [] { EXPECT_EQ(Slots(&Building::brokenness), std::vector<int32_t>(6, 1)); }},
        {"keypad 3", {}, KeyCode::Keypad3, [] { EXPECT_EQ(Slots(&Building::brokenness), std::vector<int32_t>(6, 0)); }},
        {"B", [] { (*(*Record()->areas)[0].buildings)[4].level = 3; }, KeyCode::B,
         [] { EXPECT_EQ(Slots(&Building::level), std::vector<int32_t>(6, 1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows with nothing to prepare hold an empty std::function, and calling one of those would
        // throw.
        if (c.before) c.before();
        Key(c.key);
        c.check();
    }
    Settle();
    // The rows after keypad 4 leave the coins alone, so its 10100 is what must have reached the
    // store. A new row that changes coins after it would alter this number.
    EXPECT_EQ(Stored().coin, 10100);
}

TEST_F(DebugControllerTest, KeypadDigitsSwitchTheirToggleObjectAndKeypadOneRaids) {
    MakeFriend("bob@example.com");
    DebugMode(true);
    Key(KeyCode::Keypad8);
    for (Engine::Node* toggle : toggles) EXPECT_TRUE(toggle->ActiveSelf()) << "keypad 8 has no toggle object";
    // Read before the press, because keypad 1 does three things at once: it switches object 1,
    // grants a charge and starts a raid. The charge count is compared before the visit has
    // arrived.
    const int32_t charges = Record()->charge;
    Key(KeyCode::Keypad1);
    EXPECT_FALSE(toggles[1]->ActiveSelf());
    EXPECT_EQ(Record()->charge, charges + 1);
    EXPECT_TRUE(root->VisitUnderWay()) << "a raid on a random friend has begun";
    Run(3);
    EXPECT_TRUE(root->IsInFriendMode);
}

TEST_F(DebugControllerTest, KeypadSixResetsTheMealMarksAndLWithoutADebugAccountSaysSo) {
    DevicePrefsController& prefs = *DevicePrefsController::instance();
    // The mark is set first, so that its absence after keypad 6 shows a reset and not merely a
    // meal that was never logged.
    prefs.LogInMealToday(QuestType::Lunch, QuestSubmissionType::Photo);
    DebugMode(true);
    Key(KeyCode::Keypad6);
    EXPECT_FALSE(prefs.HasLoggedInMealToday(QuestType::Lunch, QuestSubmissionType::Photo));
    Key(KeyCode::L);
    EXPECT_TRUE(logs.ContainsPart(Engine::LogLevel::Warning, "no debugAccountEmail is set"));
}

// A plain TEST without a scene, as it reads the settings files themselves from the config folder.
TEST(DebugKeysSetting, TheDevelopmentSettingsEnableTheKeysAndTheReleaseSettingsDoNot) {
    const std::filesystem::path config = Common::FindDataFolder("config").folder;
    const struct {
        const char* file;
        bool enabled;
    } cases[] = {{"settings.json", true}, {"settings.release.json", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const GameSettingsResult loaded = LoadGameSettings(config / c.file, {}, {});
        ASSERT_TRUE(loaded.Ok()) << loaded.error;
        EXPECT_EQ(loaded.settings->DebugKeysEnabled(), c.enabled);
    }
    // The override puts the text "yes" where an on/off value belongs. Loading must fail and the
    // error must name the key, so that the entry can be found.
    const GameSettingsResult bad = LoadGameSettings(config / "settings.json", {{"debugKeys", "yes"}}, {});
    EXPECT_FALSE(bad.Ok());
    EXPECT_NE(bad.error.find("debugKeys"), std::string::npos) << bad.error;
}

TEST_F(DebugControllerTest, TheLoginSceneTakesTheKeysSwitchFromTheSettings) {
    // The fixture's own controller has to go first, and a frame must pass, or the checks below
    // would look at it and not at the one the scene builds. The keys pointer is dead from here on,
    // hence the calls to instance().
    runtime.Destroy(keys->GetNode());
    runtime.Step(0.02f);
    ASSERT_EQ(DebugController::instance(), nullptr);
    Scenes::BuildLoadScene(runtime);
    ASSERT_NE(DebugController::instance(), nullptr);
    EXPECT_FALSE(DebugController::instance()->keysEnabled) << "the fixture's settings leave debugKeys off";
    EXPECT_TRUE(DebugController::instance()->GetNode()->SurvivesLoads());
    // Index 7 belongs to keypad 7, so in the built scene that key shows and hides the main
    // village.
    EXPECT_EQ(DebugController::instance()->toggleObjects[7].Get(), root->mainCity->GetNode());
}

}  // namespace
}  // namespace RaidTests
