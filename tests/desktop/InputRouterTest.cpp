// Synthetic SDL events reaching buttons, input fields, the engine's Input and the game's
// application notifications.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "TestScenes.h"
#include "app/desktop/InputRouter.h"
#include "engine/Input.h"
#include "engine/WebCamera.h"

namespace DesktopTests {
namespace {

// Writes down the notifications in the order they arrive, so a test can compare the whole sequence
// and notice a repeated or missing one.
class ProbeBehaviour : public Engine::Behaviour {
public:
    std::vector<std::string> heard;

protected:
    void OnApplicationFocus(bool focus) override { heard.push_back(focus ? "focus" : "blur"); }
    void OnApplicationPause(bool paused) override { heard.push_back(paused ? "pause" : "resume"); }
};

// A login form in a window of half the canvas's size.
struct Desk {
    Desk() {
        // The window is half the canvas: window (x, y) is canvas (2x, 1920 - 2y).
        router.SetViewport(Desktop::Viewport::Fit(1080, 1920, 540, 960));
        // The listener captures this, so a Desk has to stay where it was built; the tests hand it
        // around by reference.
        login.login->onClick.AddListener("BtnLogin", [this] { ++clicks; });
    }

    // Takes canvas coordinates and turns them into window ones, undoing what the router's viewport
    // does: canvas (540, 620) becomes window (270, (1920 - 620) / 2 = 650). Window positions are
    // whole pixels, so odd canvas values lose a fraction.
    void Mouse(Uint32 type, float canvasX, float canvasY, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = static_cast<int>(canvasX / 2);
        e.button.y = static_cast<int>((1920 - canvasY) / 2);
        router.Handle(e);
    }
    void Click(float x, float y) {
        Mouse(SDL_MOUSEBUTTONDOWN, x, y);
        Mouse(SDL_MOUSEBUTTONUP, x, y);
    }
    // Sends the key alone. SDL reports typed characters in separate text events, so pressing a
    // letter this way adds nothing to a field; Typed does that.
    void Key(SDL_Keycode key, Uint32 type = SDL_KEYDOWN) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        router.Handle(e);
    }
    void Typed(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event holds its text in a fixed-size array, so a longer string would be cut, with
        // its terminator kept.
        SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
        router.Handle(e);
    }
    void Window(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(id);
        router.Handle(e);
    }

    // The order matters: the login form and the router are both built from the runtime, so it must
    // be declared first, and it is then destroyed last.
    Engine::Runtime runtime{TestOptions()};
    LoginScene login = BuildLogin(runtime);
    Desktop::InputRouter router{runtime};
    int clicks = 0;
};

// Deriving from Desk lets tests call its helpers directly and also pass themselves as a Desk to
// the functions in a case table.
class InputRouterTest : public ::testing::Test, protected Desk {};

TEST_F(InputRouterTest, PressOnAButtonRunsItsOperationWhenNothingCatchesTheTouchAbove) {
    struct Case {
        const char* name;
        std::function<void(Desk&)> arrange;
        int clicks;
    };
    // Lays a 200 x 200 panel over the point that is clicked, (540, 620). The image is half
    // transparent in both cases, so what decides is the raycastTarget flag, not the look.
    auto cover = [](Desk& t, bool catches) {
        Engine::Node* over = AddPanel(t.runtime.FindByName("Canvas"), "Over", {540, 620}, {200, 200});
        AddImage(over, {0, 0, 0, 0.5f})->raycastTarget = catches;
    };
    const std::vector<Case> cases = {
        {"plain", [](Desk&) {}, 1},
        {"image above that catches touches", [&](Desk& t) { cover(t, true); }, 0},
        {"image above that lets touches through", [&](Desk& t) { cover(t, false); }, 1},
        {"not interactable", [](Desk& t) { t.login.login->interactable = false; }, 0},
        {"hidden", [](Desk& t) { t.login.loginNode->SetActive(false); }, 0},
        {"label child over the button",
         [](Desk& t) { AddImage(t.login.loginNode->FindChild("Text"), Engine::Color::Clear()); }, 1},
    };
    for (const Case& c : cases) {
        // A new form for each case, because a cover or a hidden button would otherwise stay for
        // the next one.
        Desk fresh;
        c.arrange(fresh);
        fresh.Click(540, 620);
        EXPECT_EQ(fresh.clicks, c.clicks) << c.name;
    }
}

TEST_F(InputRouterTest, PressThatEndsOffTheButtonIsNoClick) {
    Mouse(SDL_MOUSEBUTTONDOWN, 540, 620);
    // The button is remembered from the press; a click needs the release to land on it too. The
    // release at y 300 is off the button and counts nothing, and the full click after it shows
    // that the button is usable again.
    EXPECT_EQ(router.Pressed(), login.login);
    Mouse(SDL_MOUSEBUTTONUP, 540, 300);
    EXPECT_EQ(clicks, 0);
    Click(540 + 290, 620 + 70);  // inside, near the corner
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputRouterTest, TypingEditsTheFocusedFieldAndTabAndReturnEndTheEditing) {
    std::vector<std::string> ended;
    login.email->onEndEdit.AddListener("Ended", [&](const std::string& text) { ended.push_back("email:" + text); });
    login.password->onEndEdit.AddListener("Ended",
                                          [&](const std::string& text) { ended.push_back("password:" + text); });

    Click(540, 1000);
    ASSERT_EQ(router.Focused(), login.email);
    // The space is refused, which leaves ab@x and the accented letter. Backspace then removes both
    // bytes of that letter; removing one would leave broken UTF-8 in the field.
    Typed("a b@x\xC3\xA9");
    Key(SDLK_BACKSPACE);  // removes the whole two-byte character
    EXPECT_EQ(login.email->GetText(), "ab@x") << "e-mail fields take no spaces";
    // While a field has the focus, key presses belong to the editing and must not show up as game
    // keys.
    Key(SDLK_q);
    EXPECT_FALSE(runtime.GetInput().GetKeyDown(Engine::KeyCode::Q)) << "typing reached the game's keys";

    // Tab ends the first field's editing and moves on to the password, while Return ends the
    // editing and leaves no field focused. Either way the end is reported once, with the final
    // text.
    Key(SDLK_TAB);
    EXPECT_EQ(router.Focused(), login.password);
    Typed("pw");
    Key(SDLK_RETURN);
    EXPECT_EQ(router.Focused(), nullptr);
    EXPECT_EQ(ended, (std::vector<std::string>{"email:ab@x", "password:pw"}));

    Click(540, 840);
    Click(540, 300);  // a press elsewhere leaves the field
    EXPECT_EQ(router.Focused(), nullptr);
    // The third entry comes from the second visit to the password field: leaving it by a press
    // elsewhere reports an end even though nothing was typed.
    EXPECT_EQ(ended.size(), 3u);
}

TEST_F(InputRouterTest, FocusGoesWhenTheFieldIsHidden) {
    Click(540, 1000);
    login.email->GetNode()->SetActive(false);
    // Hiding the node does not tell the router anything here; the focus is dropped when the router
    // looks at the field after the frame. Text that arrives later then has no field to go to.
    router.AfterFrame();
    EXPECT_EQ(router.Focused(), nullptr);
    Typed("x");
    EXPECT_EQ(login.email->GetText(), "");
}

TEST_F(InputRouterTest, KeysPointerDragAndWheelReachInput) {
    Engine::Input& input = runtime.GetInput();
    // The world shows through where nothing catches the pointer.
    runtime.FindByName("Backdrop")->GetComponent<Engine::Image>()->raycastTarget = false;
    for (auto [sdl, key] :
         std::vector<std::pair<SDL_Keycode, Engine::KeyCode>>{{SDLK_BACKQUOTE, Engine::KeyCode::BackQuote},
                                                              {SDLK_KP_0, Engine::KeyCode::Keypad0},
                                                              {SDLK_KP_7, Engine::KeyCode::Keypad7},
                                                              {SDLK_z, Engine::KeyCode::Z}}) {
        Key(sdl);
        EXPECT_TRUE(input.GetKeyDown(key)) << Engine::KeyCodeName(key);
        // The release is sent before the next key, so each pair is checked on its own.
        Key(sdl, SDL_KEYUP);
        EXPECT_FALSE(input.GetKey(key)) << Engine::KeyCodeName(key);
    }

    Mouse(SDL_MOUSEBUTTONDOWN, 100, 1500);
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    // Set in window pixels, without the Mouse helper's conversion: (200, 100) is canvas (400, 1920
    // - 200 = 1720).
    move.motion.x = 200;
    move.motion.y = 100;
    router.Handle(move);
    EXPECT_FLOAT_EQ(input.MousePosition().x, 400);
    EXPECT_FLOAT_EQ(input.MousePosition().y, 1720);
    EXPECT_TRUE(input.GetMouseButton(0));

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // The whole-number wheel field stays zero, so the expected -2 can only come from the precise
    // one.
    wheel.wheel.preciseY = -2;
    router.Handle(wheel);
    EXPECT_FLOAT_EQ(input.ScrollDelta(), -2);
}

TEST_F(InputRouterTest, APressOnAControlOrWindowIsNotTheWorldsToDrag) {
    Engine::Input& input = runtime.GetInput();
    runtime.FindByName("Backdrop")->GetComponent<Engine::Image>()->raycastTarget = false;
    struct Case {
        const char* name;
        Engine::Vec2 at;
        bool worldSeesIt;
    };
    // The same press is tried on a button, a field and bare ground. Input must learn the pointer's
    // position in all three, but the held button only on the ground, or dragging from a control
    // would also drag the world.
    for (const Case& c : {Case{"the button", {540, 620}, false}, Case{"a field", {540, 1000}, false},
                          Case{"open ground", {100, 300}, true}}) {
        Mouse(SDL_MOUSEBUTTONDOWN, c.at.x, c.at.y);
        EXPECT_EQ(input.GetMouseButton(0), c.worldSeesIt) << c.name;
        EXPECT_FLOAT_EQ(input.MousePosition().x, c.at.x) << c.name << ": the position is the game's all the same";
        // The release is over open ground whatever was pressed, so the button under test is never
        // clicked.
        Mouse(SDL_MOUSEBUTTONUP, 100, 300);
        EXPECT_FALSE(input.GetMouseButton(0)) << c.name;
        // Ends the input frame, so that one case's press and release do not share a frame with the
        // next case's.
        input.EndFrame();
    }
}

TEST_F(InputRouterTest, ReturnSubmitsEscapePutsTheTextBackAndAFieldMayAskForTheKeyboard) {
    std::vector<std::string> heard;
    login.password->onEndEdit.AddListener("Heard", [&](const std::string& t) { heard.push_back("end:" + t); });
    login.password->onSubmit.AddListener("Heard", [&](const std::string& t) {
        heard.push_back("submit:" + t);
        EXPECT_EQ(router.Focused(), nullptr) << "the field is left before its submit runs";
    });

    // Activation is a request that the field keeps until AfterFrame, so the focus does not change
    // in the middle of a frame.
    login.password->ActivateInputField();
    EXPECT_EQ(router.Focused(), nullptr) << "taken after the frame";
    router.AfterFrame();
    ASSERT_EQ(router.Focused(), login.password);
    Typed("pw");
    Key(SDLK_RETURN);
    // The end of the editing is heard before the submit, and the submit listener already finds no
    // field focused, so it may safely move the focus itself.
    EXPECT_EQ(heard, (std::vector<std::string>{"end:pw", "submit:pw"}));
    EXPECT_EQ(router.Focused(), nullptr);

    heard.clear();
    Click(540, 840);
    Typed("xyz");
    // Escape restores the text the field had when this editing began, here pw from the first
    // round, and the end listener hears that restored text, not the typed one.
    Key(SDLK_ESCAPE);
    EXPECT_EQ(login.password->GetText(), "pw");
    EXPECT_EQ(heard, (std::vector<std::string>{"end:pw"})) << "Escape ends the editing without a submit";
    EXPECT_EQ(router.Focused(), nullptr);

    // The request is made while the field is visible and the field is hidden before it is granted,
    // so visibility has to be checked at the time of granting.
    login.email->ActivateInputField();
    login.email->GetNode()->SetActive(false);
    router.AfterFrame();
    EXPECT_EQ(router.Focused(), nullptr) << "a hidden field does not get the keyboard";
}

TEST_F(InputRouterTest, AFieldThatTakesTheKeyboardWithTextHasItAllSelected) {
    struct Case {
        const char* name;
        std::function<void(Desk&)> act;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"typing replaces it",
         [](Desk& d) {
             // The first text replaces the whole selection and thereby ends it, so the second is
             // appended: Bo, then Bob.
             d.Typed("Bo");
             d.Typed("b");
         },
         "Bob"},
        {"Backspace clears it", [](Desk& d) { d.Key(SDLK_BACKSPACE); }, ""},
        {"a click in the field keeps it",
         [](Desk& d) {
             // A click inside the focused field drops the selection without leaving the field, and
             // typing goes on at the end of the old text.
             d.Click(540, 1000);
             d.Typed("!");
         },
         "Chef Ann!"},
        {"Return keeps it", [](Desk& d) { d.Key(SDLK_RETURN); }, "Chef Ann"},
    };
    for (const Case& c : cases) {
        // Setting the text from code keeps the space that typing into this e-mail field would
        // refuse.
        login.email->SetTextWithoutNotify("Chef Ann");
        login.email->ActivateInputField();
        router.AfterFrame();
        ASSERT_TRUE(router.AllSelected()) << c.name;
        c.act(*this);
        EXPECT_EQ(login.email->GetText(), c.after) << c.name;
        EXPECT_FALSE(router.AllSelected()) << c.name;
        // Takes the focus away, so that the next case's activation starts from an unfocused field
        // again.
        router.Focus(nullptr);
    }
    login.email->SetTextWithoutNotify("");
    login.email->ActivateInputField();
    router.AfterFrame();
    EXPECT_FALSE(router.AllSelected()) << "nothing to select";
}

TEST_F(InputRouterTest, WindowEventsBecomeApplicationNotifications) {
    auto* probe = runtime.CreateNode("Probe")->AddComponent<ProbeBehaviour>();
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_MINIMIZED);
    // The repeated minimise must not be passed on: one pause is expected, followed by one resume.
    Window(SDL_WINDOWEVENT_MINIMIZED);
    Window(SDL_WINDOWEVENT_RESTORED);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(probe->heard, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
    EXPECT_FALSE(router.CloseRequested());
    Window(SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(router.CloseRequested());
}

TEST_F(InputRouterTest, APictureDroppedOnTheWindowBecomesTheCamerasPicture) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "mv_drop_test";
    std::filesystem::create_directories(folder);
    // One pixel with four different channel values is enough to notice channels that were swapped
    // or lost on the way.
    ASSERT_TRUE(Engine::SavePng(Engine::Picture{1, 1, {9, 8, 7, 255}}, folder / "meal.png"));
    std::ofstream(folder / "notes.txt") << "not a picture";
    const auto drop = [&](const std::filesystem::path& file) {
        SDL_Event e{};
        e.type = SDL_DROPFILE;
        // The event's file name must come from SDL's allocator, because the receiver of a drop
        // event releases it with SDL_free.
        e.drop.file = SDL_strdup(file.string().c_str());
        router.Handle(e);  // frees the name
    };
    drop(folder / "notes.txt");
    // A file that cannot be read as a picture must leave the camera without a device; the picture
    // dropped next adds exactly one.
    EXPECT_TRUE(runtime.GetWebCamera().Devices().empty());
    drop(folder / "meal.png");
    ASSERT_EQ(runtime.GetWebCamera().Devices().size(), 1u);
    ASSERT_TRUE(runtime.GetWebCamera().Play(""));
    // PNG is lossless, so the bytes must come back exactly as saved.
    EXPECT_EQ(runtime.GetWebCamera().CurrentFrame(0).rgba, (std::vector<uint8_t>{9, 8, 7, 255}));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace DesktopTests
