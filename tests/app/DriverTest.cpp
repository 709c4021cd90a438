/*
 * Runs driver scripts against a small scene built in code and checks what the game saw, what was
 * printed and how the run ended. The fixture loads the scene, its buttons and fields record their
 * events in Played, and Run feeds a script to one Driver that steps the runtime. Game state
 * carries over between the Run calls of a test, while line numbers start again at 1. Tests that
 * need hooks build a second Driver on the same runtime, so its frames add to the same count.
 */
#include "app/Driver.h"

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "engine/Behaviour.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/InputField.h"
#include "engine/Prefs.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "village/CameraSmooth.h"

namespace App {
namespace {

// Records what the player did to the small test scene.
struct Played {
    int goPresses = 0;
    int otherGoPresses = 0;
    std::vector<std::string> typed;
    std::vector<std::string> ended;
    int backQuoteFrames = 0;
    int pauses = 0;
};

// Counts the frames in which the key is held, not the presses, so a key held too long shows up as
// a higher number. Resuming arrives as OnApplicationPause(false) and is not counted.
class KeyWatcher : public Engine::Behaviour {
public:
    explicit KeyWatcher(Played& played) : played(played) {}

protected:
    void Update() override {
        if (GetRuntime().GetInput().GetKey(Engine::KeyCode::BackQuote)) ++played.backQuoteFrames;
    }
    void OnApplicationPause(bool paused) override {
        if (paused) ++played.pauses;
    }

private:
    Played& played;
};

class DriverTest : public ::testing::Test {
protected:
    DriverTest() {
        // The builder runs when the scene is loaded, at the end of this constructor. By then all
        // members exist, so the listeners may keep pointers and references to them.
        runtime.RegisterScene("Test", [this](Engine::Runtime& rt) {
            Engine::Node* gameRoot = rt.CreateNode("GameRoot");
            Engine::Node* canvas = gameRoot->CreateChild("Canvas");
            Engine::Node* tips = canvas->CreateChild("TipsCtt");
            // Both tips share one node name, so the driver has to list them by place and not by a
            // path.
            for (const char* message : {"Not enough coins.", "Hello"}) {
                tips->CreateChild("Tips (Clone)")->AddComponent<Engine::Text>()->text = message;
            }
            Engine::Node* go = canvas->CreateChild("Go");
            go->AddComponent<Engine::Button>()->onClick.AddListener("Go", [this] { ++played.goPresses; });
            // A second button with the same operation name lets the tests tell apart an index and
            // the default in press.
            Engine::Node* go2 = canvas->CreateChild("Go2");
            go2->AddComponent<Engine::Button>()->onClick.AddListener("Go", [this] { ++played.otherGoPresses; });
            Engine::Node* locked = canvas->CreateChild("Locked");
            // Bound and active but not interactable: press must refuse it with a reason of its
            // own, and buttons must leave it out.
            auto* lockedButton = locked->AddComponent<Engine::Button>();
            lockedButton->interactable = false;
            lockedButton->onClick.AddListener("Locked", [] {});
            Engine::Node* hidden = canvas->CreateChild("Hidden");
            hidden->AddComponent<Engine::Button>()->onClick.AddListener("Hidden", [] {});
            hidden->SetActive(false);
            Engine::Node* field = canvas->CreateChild("Email");
            auto* input = field->AddComponent<Engine::InputField>();
            input->onValueChanged.AddListener("InputBoxChanged",
                                              [this](const std::string& t) { played.typed.push_back(t); });
            input->onEndEdit.AddListener("EndEmail", [this](const std::string& t) { played.ended.push_back(t); });
            Engine::Node* secret = canvas->CreateChild("Password");
            auto* password = secret->AddComponent<Engine::InputField>();
            password->contentType = Engine::InputContentType::Password;
            password->onValueChanged.AddListener("PasswordInputBoxChanges", [](const std::string&) {});
            canvas->CreateChild("Label")->AddComponent<Engine::Text>()->text = "2000";
            // The node stays active while its image is off, which is the one case where active and
            // drawn give different answers.
            canvas->CreateChild("Badge")->AddComponent<Engine::Image>()->SetEnabled(false);
            gameRoot->AddComponent<KeyWatcher>(played);
        });
        runtime.LoadSceneImmediately("Test");
    }

    // Runs a script; returns standard output, leaves errors in `errors`.
    std::string Run(const std::string& script, DriverOutcome expected = DriverOutcome::Finished) {
        std::istringstream in(script);
        std::ostringstream out;
        // Messages of an earlier Run are dropped, so a test can compare the whole text. Tests that
        // pass this stream to their own Driver do not get this clearing.
        errors.str("");
        EXPECT_EQ(driver.Run(in, out, errors), expected) << errors.str();
        return out.str();
    }

    Engine::Runtime runtime;
    Played played;
    // A step of 0.25 seconds is exact in binary, so times add up without rounding and four frames
    // make exactly one second. The driver is built from the runtime and must be declared after it.
    Driver driver{runtime, 0.25f, DriverHooks{}};
    std::ostringstream errors;
};

TEST_F(DriverTest, FramesAndWaitStepGameTime) {
    Run("frames 3\nwait 1\n");
    EXPECT_EQ(runtime.GetTime().frameCount, 7);
    EXPECT_DOUBLE_EQ(runtime.GetTime().time, 1.75);
}

// With the time scale at 0 the game time stands still, so a wait measured by it would never end.
// The wait goes by the driver's own step instead: 2 / 0.25 = 8 frames.
TEST_F(DriverTest, WaitEndsWhileTheGameIsFrozen) {
    runtime.SetTimeScale(0);
    Run("wait 2\n");
    EXPECT_EQ(runtime.GetTime().frameCount, 8);
}

// The index counts from 0 among the buttons bound to the name, and leaving it out means 0. The
// first and third lines therefore reach Go, the second Go2.
TEST_F(DriverTest, PressClicksTheKthBoundButton) {
    Run("press Go\npress Go 1\npress Go 0\n");
    EXPECT_EQ(played.goPresses, 2);
    EXPECT_EQ(played.otherGoPresses, 1);
}

TEST_F(DriverTest, PressFailuresSayWhy) {
    struct Case {
        const char* script;
        const char* why;
    };
    // With two buttons bound to Go the valid indexes are 0 and 1, so 2 is the first one refused. A
    // hidden button gets the same message as a name that nothing uses, while a locked one is
    // reported as such. The second script shows that the number is that of the failing line.
    const Case cases[] = {
        {"press Go 2\n", "line 1: only 2 active, interactable buttons are bound to Go\n"},
        {"frames 1\npress Locked\n", "line 2: the button bound to Locked is not interactable\n"},
        {"press Hidden\n", "line 1: no active button is bound to Hidden\n"},
        {"press Nothing\n", "line 1: no active button is bound to Nothing\n"},
    };
    for (const Case& c : cases) {
        Run(c.script, DriverOutcome::Failed);
        EXPECT_EQ(errors.str(), c.why);
    }
}

TEST_F(DriverTest, ButtonsListsTheOperationsThatPressCanReach) {
    // A name bound to several reachable buttons is printed once with its count. Locked and Hidden
    // are missing, as press would refuse them.
    EXPECT_EQ(Run("buttons\n"), "Go*2\n");
    runtime.FindByPath("GameRoot/Canvas/Hidden", true)->SetActive(true);
    runtime.FindByPath("GameRoot/Canvas/Go")->SetActive(false);
    // Go2 still carries the name Go, now alone, so the count is dropped.
    EXPECT_EQ(Run("buttons\n"), "Go Hidden\n");
}

// The text arrives as a whole: one value change, not one for each character, and then one end of
// editing, as if the player had left the field.
TEST_F(DriverTest, TypeFiresValueChangedThenEndEdit) {
    Run("type InputBoxChanged player@example.com\n");
    EXPECT_EQ(played.typed, std::vector<std::string>{"player@example.com"});
    EXPECT_EQ(played.ended, std::vector<std::string>{"player@example.com"});
    Run("type NoSuchHandler x\n", DriverOutcome::Failed);
    EXPECT_EQ(errors.str(), "line 1: no active input field is bound to NoSuchHandler\n");
}

TEST_F(DriverTest, ReadsTextsActivityAndTips) {
    // Label holds digits as text, and they come back as they stand.
    EXPECT_EQ(Run("text GameRoot/Canvas/Label\n"), "2000\n");
    EXPECT_EQ(Run("active GameRoot/Canvas/Hidden\nactive GameRoot/Canvas/Go\n"), "false\ntrue\n");
    // A node whose picture is switched off is active but not drawn.
    EXPECT_EQ(Run("active GameRoot/Canvas/Badge\ndrawn GameRoot/Canvas/Badge\ndrawn GameRoot/Canvas/Go\n"
                  "drawn GameRoot/Canvas/Hidden\n"),
              "true\nfalse\ntrue\nfalse\n");
    EXPECT_EQ(Run("tips\n"), "Not enough coins. | Hello\n");
    // The password has eight characters and its field prints eight asterisks, so a script's output
    // gives away the length but not the text.
    Run("type InputBoxChanged a@b.c\ntype PasswordInputBoxChanges hunter22\n");
    EXPECT_EQ(Run("text GameRoot/Canvas/Password\n"), "********\n");
    Run("text GameRoot/Canvas/Missing\n", DriverOutcome::Failed);
    EXPECT_EQ(errors.str(), "line 1: no node at GameRoot/Canvas/Missing\n");
    // A node that exists but has no text is an error with its own message, so a wrong path and a
    // wrong node can be told apart.
    Run("text GameRoot/Canvas\n", DriverOutcome::Failed);
    EXPECT_EQ(errors.str(), "line 1: the node at GameRoot/Canvas shows no text\n");
}

// The key command steps one frame itself with the key down and then lets go. The two frames after
// it must add nothing to the count.
TEST_F(DriverTest, KeyIsHeldForOneFrame) {
    Run("key BackQuote\nframes 2\n");
    EXPECT_EQ(played.backQuoteFrames, 1);
    Run("key Sideways\n", DriverOutcome::Failed);
    // Only the start of the message is looked for, so it may go on after the key's name.
    EXPECT_NE(errors.str().find("line 1: unknown key 'Sideways'"), std::string::npos);
}

// Without a front end the pointer goes straight to the game's Input; the script's points have
// their origin at the top left, the game's at the bottom left.
TEST_F(DriverTest, ClickAndDragMoveTheGamesPointerFrameByFrame) {
    struct Seen {
        bool held;
        Engine::Vec2f at;
    };
    std::vector<Seen> seen;
    DriverHooks hooks;
    // The pointer is sampled after each step, which is the state the game had during that frame.
    hooks.afterFrame = [&] {
        const Engine::Input& input = runtime.GetInput();
        seen.push_back({input.GetMouseButton(0), input.MousePosition()});
    };
    Driver watched(runtime, 0.25f, hooks);
    std::istringstream script("drag 100 1900 300 1500 0.5\nclick 40 20\n");
    std::ostringstream out;
    ASSERT_EQ(watched.Run(script, out, errors), DriverOutcome::Finished) << errors.str();
    // At 0.25 seconds per step, half a second of dragging is two moves, with a frame for the press
    // before and one for the release after. A click takes two frames. The assertion also guards
    // the indexing below.
    ASSERT_EQ(seen.size(), 6u);  // pressed, two steps, released; then down and up
    // Heights are mirrored on a screen of 1920: 1900 becomes 20, 1500 becomes 420 and 20 becomes
    // 1900. The first drag step lies halfway, at (200, 220). The release keeps the last position.
    const std::vector<std::tuple<bool, float, float>> expected = {
        {true, 100, 20}, {true, 200, 220}, {true, 300, 420}, {false, 300, 420}, {true, 40, 1900}, {false, 40, 1900}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].held, std::get<0>(expected[i])) << "frame " << i;
        EXPECT_FLOAT_EQ(seen[i].at.x, std::get<1>(expected[i])) << "frame " << i;
        EXPECT_FLOAT_EQ(seen[i].at.y, std::get<2>(expected[i])) << "frame " << i;
    }
}

// A double click is two full rounds of move, down and up at the same point. The move is repeated
// for the second click although the pointer has not left its place.
TEST_F(DriverTest, AFrontEndsPointerHookGetsEveryPointerEvent) {
    std::vector<std::string> events;
    DriverHooks hooks;
    hooks.pointer = [&](PointerEvent event, float x, float y) {
        const char* kind = event == PointerEvent::Move ? "move" : event == PointerEvent::Down ? "down" : "up";
        // The cast to int keeps the decimals of to_string out of the expected texts.
        events.push_back(std::string(kind) + " " + std::to_string(static_cast<int>(x)) + " " +
                         std::to_string(static_cast<int>(y)));
    };
    Driver routed(runtime, 0.25f, hooks);
    std::istringstream script("doubleclick 540 960\n");
    std::ostringstream out;
    ASSERT_EQ(routed.Run(script, out, errors), DriverOutcome::Finished) << errors.str();
    EXPECT_EQ(events, (std::vector<std::string>{"move 540 960", "down 540 960", "up 540 960", "move 540 960",
                                                "down 540 960", "up 540 960"}));
    EXPECT_FALSE(runtime.GetInput().GetMouseButton(0)) << "the hook, not the driver, feeds the game";
}

// A protected value is acknowledged but replaced by a marker. A stored 0 must print as 0, so that
// it is not mistaken for a missing key.
TEST_F(DriverTest, PrefsShowValuesButNeverCredentials) {
    runtime.GetPrefs().SetString("playerId", "u1");
    runtime.GetPrefs().SetInt("FIRSTTIMEOPENING", 0);
    runtime.GetPrefs().Protected().Set("p", "secret-password");
    EXPECT_EQ(Run("prefs playerId\nprefs FIRSTTIMEOPENING\nprefs p\nprefs missing\n"),
              "u1\n0\n(protected)\n(absent)\n");
}

TEST_F(DriverTest, ClockPauseAndQuit) {
    const auto before = runtime.GetClock().UtcSeconds();
    Run("clock +3600\npause\nresume\nquit\nframes 5\n", DriverOutcome::Quit);
    // The clock may tick on between the two readings, so the difference can exceed the 3600
    // seconds added.
    EXPECT_GE(runtime.GetClock().UtcSeconds() - before, 3600);
    EXPECT_EQ(played.pauses, 1);
    // Quit ends the script before "frames 5", and none of the commands ahead of it steps a frame.
    EXPECT_EQ(runtime.GetTime().frameCount, 0);
}

TEST_F(DriverTest, NumbersBeyondWhatTheGameCanHoldStopTheScript) {
    // The year 9999 ends 799 seconds after this instant, so adding 3600 would pass it. The command
    // must fail, leave the clock as it was and keep the next line from running.
    runtime.GetClock().SetFixed(253402300000.0);  // late in the year 9999
    Run("clock +3600\nframes 1\n", DriverOutcome::Failed);
    // rfind with position 0 matches only at the start, so this checks the line number and leaves
    // the wording free.
    EXPECT_EQ(errors.str().rfind("line 1: ", 0), 0u) << errors.str();
    EXPECT_EQ(runtime.GetClock().UtcSeconds(), 253402300000);
    EXPECT_EQ(runtime.GetTime().frameCount, 0);

    Driver fine{runtime, 1e-30f, DriverHooks{}};
    std::istringstream in("frames 1\nwait 60\n");
    std::ostringstream out;
    std::ostringstream why;
    EXPECT_EQ(fine.Run(in, out, why), DriverOutcome::Failed);
    EXPECT_EQ(why.str().rfind("line 2: ", 0), 0u) << why.str();
    EXPECT_EQ(runtime.GetTime().frameCount, 1);
}

TEST_F(DriverTest, DatabaseAndScreenshotNeedTheirHooks) {
    Run("db PlayerData/u1\n", DriverOutcome::Failed);
    EXPECT_EQ(errors.str(), "line 1: this game has no database to read\n");

    DriverHooks withHooks;
    // The hook answers with JSON text, so a string keeps its quotes in the output. The text "null"
    // is a proper answer for an empty path and lets the script go on, whereas nullopt stops it.
    withHooks.readDatabase = [](const std::string& path, std::string&) -> std::optional<std::string> {
        return path == "Version" ? "\"0.1.0\"" : "null";
    };
    Driver hooked(runtime, 0.25f, withHooks);
    std::istringstream in("db Version\ndb PlayerData/none\n");
    std::ostringstream out;
    EXPECT_EQ(hooked.Run(in, out, errors), DriverOutcome::Finished);
    EXPECT_EQ(out.str(), "\"0.1.0\"\nnull\n");

    // A front end that cannot read (the browser's) says why, naming the path.
    DriverHooks refusing;
    refusing.readDatabase = [](const std::string&, std::string& why) -> std::optional<std::string> {
        why = "no synchronous read here";
        return std::nullopt;
    };
    Driver refused(runtime, 0.25f, refusing);
    std::istringstream again("db PlayerData/u1\n");
    // The first Run of this test left its message in the stream, and this driver is called
    // directly, so the stream is emptied by hand.
    errors.str("");
    EXPECT_EQ(refused.Run(again, out, errors), DriverOutcome::Failed);
    EXPECT_EQ(errors.str(), "line 1: db cannot read PlayerData/u1: no synchronous read here\n");
}

TEST_F(DriverTest, CameraShowsTheMainCamerasPositionAndPitch) {
    Run("camera\n", DriverOutcome::Failed);
    EXPECT_EQ(errors.str(), "line 1: this scene has no main camera\n");
    Engine::Node* node = runtime.CreateNode("Main Camera");
    node->SetLocalPosition({1.5f, 28, -27});
    // Only the first angle, 37, is the pitch that gets printed. The 10 beside it must not appear
    // in the output.
    node->SetLocalEulerAngles({37, 10, 0});
    node->AddComponent<Engine::Camera>()->isMain = true;
    EXPECT_EQ(Run("camera\n"), "1.5 28 -27 37\n");
    // Scrolling starts a zoom that takes more than one frame, so the line printed after a single
    // frame ends in "moving".
    auto* smooth = node->AddComponent<CameraSmooth>();
    smooth->zoomHeight = 18;
    runtime.GetInput().AddScroll(1);
    const std::string zooming = Run("frames 1\ncamera\n");
    EXPECT_TRUE(zooming.ends_with(" moving\n")) << zooming;
    smooth->Recenter();
    // Five seconds are 20 frames, enough for the camera to settle. The exact comparison below also
    // proves that the "moving" suffix is gone.
    Run("wait 5\n");
    EXPECT_EQ(Run("camera\n"), "1.5 28 -27 37\n") << "back at the start, still";
}

// The screen is 1080 x 1920 here: a node's centre, with the script's origin at the top left.
TEST_F(DriverTest, WhereGivesTheCentreOfAShownCanvasNode) {
    Engine::Node* panel = runtime.CreateNode("Panel");
    Engine::RectTransform& screen = panel->AddRect();
    screen.Stretch();
    screen.screenSpace = true;
    Engine::Node* button = panel->CreateChild("Button");
    Engine::RectTransform& rect = button->AddRect();
    rect.anchoredPosition = {100, -660};
    rect.sizeDelta = {200, 100};
    // The button hangs from the middle of the panel, which is (540, 960) on this screen. 540 + 100
    // gives 640. The offset of -660 points down, and the script counts downwards, so 960 + 660
    // gives 1620. The size plays no part, since the centre is asked for.
    EXPECT_EQ(Run("where Panel/Button\n"), "640 1620\n");

    struct Case {
        const char* path;
        const char* why;
    };
    button->SetActive(false);
    // The same button fails once it is hidden, so a script cannot click where nothing is to be
    // seen. GameRoot/Canvas fails despite its name, because that node was made without a
    // rectangle.
    const Case cases[] = {
        {"Panel/Button", "line 1: the node at Panel/Button is not shown\n"},
        {"GameRoot/Canvas", "line 1: the node at GameRoot/Canvas is not on the canvas\n"},
        {"Panel/Missing", "line 1: no node at Panel/Missing\n"},
    };
    for (const Case& c : cases) {
        Run(std::string("where ") + c.path + "\n", DriverOutcome::Failed);
        EXPECT_EQ(errors.str(), c.why);
    }
}

TEST_F(DriverTest, BeforeFrameRunsAheadOfEveryStep) {
    std::vector<int64_t> framesBefore;
    int afterCalls = 0;
    DriverHooks withHooks;
    withHooks.beforeFrame = [&] {
        framesBefore.push_back(runtime.GetTime().frameCount);
        // At its n-th call exactly n - 1 steps have been finished, so the two hooks must alternate
        // strictly.
        EXPECT_EQ(afterCalls, static_cast<int>(framesBefore.size()) - 1);
    };
    withHooks.afterFrame = [&] { ++afterCalls; };
    Driver hooked(runtime, 0.25f, withHooks);
    std::istringstream in("frames 2\nkey BackQuote\nwait 0.5\ntips\n");
    std::ostringstream out;
    EXPECT_EQ(hooked.Run(in, out, errors), DriverOutcome::Finished) << errors.str();
    // Two frames, one for the key and 0.5 / 0.25 = 2 for the wait make five steps, seen with the
    // counts 0 to 4. Reading the tips steps none.
    EXPECT_EQ(framesBefore, (std::vector<int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(afterCalls, 5);
}

// Blank lines and notes are counted too, so the number matches the script as written. The frame
// ahead of the bad line has been run and stays, while the 100 after it never start.
TEST_F(DriverTest, BadLineStopsTheScriptWithItsNumber) {
    EXPECT_EQ(Run("frames 1\n\n# note\nfly away\nframes 100\n", DriverOutcome::Failed), "");
    EXPECT_EQ(errors.str(), "line 4: unknown command 'fly'\n");
    EXPECT_EQ(runtime.GetTime().frameCount, 1);
}

}  // namespace
}  // namespace App
