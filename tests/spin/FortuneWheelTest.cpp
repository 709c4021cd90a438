// The fortune wheel and its spin button, on a bare runtime.
#include "engine/FortuneWheel.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "engine/AudioSource.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/FortuneWheelButton.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Runtime.h"

namespace SpinTests {
namespace {

// Ten sectors make each 36 degrees wide, and the angles and draw counts expected below depend on
// that.
constexpr int Sectors = 10;

// A fixed seed makes the draws the same on each run, so the counting test cannot pass one time and
// fail the next.
Engine::RuntimeOptions Seeded(uint64_t seed) {
    Engine::RuntimeOptions options;
    options.seed = seed;
    return options;
}

// The fixture wires a wheel to a button and a tick sound, and its listener records what a game
// would see at the moment a spin ends. Results are appended, so a test can tell a missing result
// from a repeated one.
class FortuneWheelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Node* node = runtime.CreateNode("Wheel");
        wheel = node->AddComponent<Engine::FortuneWheel>();
        wheel->sectors.resize(Sectors);
        button = node->CreateChild("SpinButton")->AddComponent<Engine::Button>();
        wheel->spinButton = button;
        tick = node->AddComponent<Engine::AudioSource>();
        tick->clip = "tick";
        wheel->tickSound = tick;
        wheel->onSpinEnded.AddListener("FinishDraw", [this] {
            results.push_back(wheel->CurrentSector());
            // The button's state is copied inside the event, because by the time a test looks, it
            // could have been unlocked after the listeners ran.
            interactableAtResult = button->interactable;
        });
        runtime.Step(0.02f);
    }

    // Steps until the spin has ended; big steps keep many spins cheap.
    void SpinToRest(float step = 0.5f) {
        ASSERT_TRUE(wheel->Spin());
        // The step limit turns a wheel that never stops into a failed assertion instead of an
        // endless loop.
        for (int i = 0; i < 1000 && wheel->IsSpinning(); ++i) runtime.Step(step);
        ASSERT_FALSE(wheel->IsSpinning());
    }

    Engine::Runtime runtime{Seeded(7)};
    Engine::FortuneWheel* wheel = nullptr;
    Engine::Button* button = nullptr;
    Engine::AudioSource* tick = nullptr;
    std::vector<int> results;
    bool interactableAtResult = false;
};

TEST_F(FortuneWheelTest, RestsWithThePointerOnTheDrawnSector) {
    // The drawn sector is chosen when the spin starts, while the current one is read from the
    // rotation. Forty spins in a row start from wherever the last one rested, so an error that
    // depends on the starting angle or builds up would part the two.
    for (int spin = 0; spin < 40; ++spin) {
        SpinToRest(0.05f);
        ASSERT_EQ(results.size(), static_cast<size_t>(spin + 1));
        EXPECT_EQ(wheel->CurrentSector(), wheel->DrawnSector()) << "spin " << spin;
        EXPECT_EQ(results.back(), wheel->DrawnSector());
    }
}

TEST_F(FortuneWheelTest, DrawsEverySectorAboutOneTimeInTenAndEachSpinOnItsOwn) {
    constexpr int Spins = 3000;
    std::array<int, Sectors> drawn{};
    // Even counts alone do not show independence: a wheel that moved one sector on with each spin
    // would give 300 per sector and no repeats at all.
    int repeats = 0;
    for (int spin = 0; spin < Spins; ++spin) {
        const int before = wheel->DrawnSector();
        SpinToRest();
        ++drawn[static_cast<size_t>(wheel->DrawnSector())];
        if (wheel->DrawnSector() == before) ++repeats;
    }
    // 300 expected per sector, about 16 either side by chance: a wide margin.
    for (int s = 0; s < Sectors; ++s) {
        EXPECT_GT(drawn[static_cast<size_t>(s)], 200) << "sector " << s;
        EXPECT_LT(drawn[static_cast<size_t>(s)], 400) << "sector " << s;
    }
    // Independent spins repeat the last sector about one time in ten too.
    EXPECT_GT(repeats, 200);
    EXPECT_LT(repeats, 400);
}

TEST_F(FortuneWheelTest, IgnoresAFurtherSpinAndLocksItsButtonUntilItRests) {
    ASSERT_TRUE(wheel->Spin());
    // The draw is fixed as soon as Spin returns. A refused second call must neither draw again nor
    // halt the turn, and it adds no result of its own.
    const int drawn = wheel->DrawnSector();
    runtime.Step(0.5f);
    EXPECT_FALSE(button->interactable);
    const float turned = wheel->Rotation();
    EXPECT_FALSE(wheel->Spin());
    EXPECT_EQ(wheel->DrawnSector(), drawn);
    runtime.Step(0.5f);
    EXPECT_GT(wheel->Rotation(), turned);
    for (int i = 0; i < 20 && wheel->IsSpinning(); ++i) runtime.Step(0.5f);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(interactableAtResult) << "the button is interactable again before the result is told";
    EXPECT_TRUE(button->interactable);
}

// Hidden or quitting mid-turn, the wheel rests on the drawn sector at once and says so once.
TEST_F(FortuneWheelTest, ASpinCutShortEndsAtOnceOnItsDrawnSector) {
    // Both cuts run against the same wheel, one after the other, so the loop clears the results
    // and shows the node again before it spins.
    const std::vector<std::pair<const char*, std::function<void()>>> cuts = {
        {"hidden", [this] { wheel->GetNode()->SetActive(false); }},
        {"quitting", [this] { runtime.NotifyQuit(); }},
    };
    for (const auto& [name, cut] : cuts) {
        SCOPED_TRACE(name);
        results.clear();
        wheel->GetNode()->SetActive(true);
        ASSERT_TRUE(wheel->Spin());
        runtime.Step(1);
        cut();
        // No frame runs between the cut and these checks: the end, the result and the unlocked
        // button must all come within the call that cuts the spin short.
        EXPECT_FALSE(wheel->IsSpinning());
        EXPECT_EQ(results, std::vector<int>{wheel->DrawnSector()});
        EXPECT_TRUE(interactableAtResult);
        runtime.Step(1);
        wheel->GetNode()->SetActive(true);
        // A whole spin time passes after the wheel is shown again, long enough for a turn that had
        // merely been paused to finish and report twice.
        runtime.Step(wheel->spinSeconds);
        EXPECT_EQ(results.size(), 1u) << "the result came a second time";
    }
}

TEST_F(FortuneWheelTest, TurnsFastFirstAndSlowsToAStopOverItsSpinTime) {
    ASSERT_TRUE(wheel->Spin());
    std::vector<float> angles{wheel->Rotation()};
    // One step fewer than the full time keeps the wheel turning at the first check. If the spin
    // took 4 s, 39 steps would reach 3.9 s, and the closing 0.2 s would carry it past the end. As
    // that last stretch is missing from the angles, the check on whole turns allows one sector, 36
    // degrees, of slack.
    const int frames = static_cast<int>(wheel->spinSeconds / 0.1f);
    for (int i = 0; i < frames - 1; ++i) {
        runtime.Step(0.1f);
        angles.push_back(wheel->Rotation());
    }
    EXPECT_TRUE(wheel->IsSpinning());
    const float first = angles[1] - angles[0];
    const float last = angles.back() - angles[angles.size() - 2];
    EXPECT_GT(first, 10 * last);
    for (size_t i = 1; i < angles.size(); ++i) EXPECT_GE(angles[i], angles[i - 1]);
    // At least the whole turns, plus up to one more to reach the sector.
    EXPECT_GT(angles.back() - angles.front(), 360.0f * static_cast<float>(wheel->wholeTurns) - 36);
    runtime.Step(0.2f);
    EXPECT_FALSE(wheel->IsSpinning());
}

TEST_F(FortuneWheelTest, TicksAsSectorsPassAndRestsQuietly) {
    // The source is silent beforehand, so the sound heard at the end was started by the spin.
    EXPECT_FALSE(tick->IsPlaying());
    ASSERT_TRUE(wheel->Spin());
    int ticks = 0;
    for (int i = 0; i < 400 && wheel->IsSpinning(); ++i) {
        runtime.Step(1.0f / 60);
        // A sector that passed this frame knocked the pointer fully aside.
        if (wheel->PointerKick() == 1) ++ticks;
    }
    // Fifty sectors pass in five turns; early frames pass several at once and tick once.
    EXPECT_GT(ticks, 25);
    EXPECT_TRUE(tick->IsPlaying());
    // Half a second of frames lets the pointer fall back, and it must reach exactly 0, not merely
    // come close.
    for (int i = 0; i < 30; ++i) runtime.Step(1.0f / 60);
    EXPECT_EQ(wheel->PointerKick(), 0.0f);
}

TEST(FortuneWheelGeometry, SectorUnderThePointerByRotation) {
    // Turning forward brings lower-numbered sectors under the pointer, so 18.1 degrees wraps from
    // 0 to 9 and -18.1 gives 1. Whole turns drop out: 144 is -216 plus 360, hence sector 6 for
    // both, and -3636 is ten turns and one sector.
    struct Case {
        float rotation;
        int sector;
    };
    // Sector i is centred under the pointer at rotation -36 i; borders lie 18 degrees off.
    const Case cases[] = {{0, 0},    {17.9f, 0}, {18.1f, 9}, {-17.9f, 0}, {-18.1f, 1},
                          {-216, 6}, {144, 6},   {-180, 5},  {720, 0},    {-3600 - 36, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Engine::FortuneWheel::SectorUnderPointer(c.rotation, Sectors), c.sector) << c.rotation;
    // Without sectors there is no width to divide the circle by, so the answer is -1.
    EXPECT_EQ(Engine::FortuneWheel::SectorUnderPointer(0, 0), -1);
}

TEST(FortuneWheelGeometry, EaseOutRunsFromNothingToAll) {
    // The ends are exact and inputs outside 0 to 1 are clamped, so a long last frame cannot carry
    // the wheel beyond its sector. More than half the way is done at half time, which is the fast
    // start.
    EXPECT_EQ(Engine::FortuneWheel::EaseOut(0), 0.0f);
    EXPECT_EQ(Engine::FortuneWheel::EaseOut(1), 1.0f);
    EXPECT_EQ(Engine::FortuneWheel::EaseOut(2), 1.0f);
    EXPECT_EQ(Engine::FortuneWheel::EaseOut(-1), 0.0f);
    EXPECT_GT(Engine::FortuneWheel::EaseOut(0.5f), 0.5f);
}

TEST(FortuneWheelGeometry, NoSectorsNoSpin) {
    Engine::Runtime runtime(Seeded(1));
    auto* wheel = runtime.CreateNode("Wheel")->AddComponent<Engine::FortuneWheel>();
    EXPECT_FALSE(wheel->Spin());
    EXPECT_EQ(wheel->CurrentSector(), -1);
}

// The spin control: the check first, then the spin and the press animation, then the cost.
class FortuneWheelButtonTest : public ::testing::Test {
protected:
    // A click runs through Press, then the check, then the spin event and, once the animation
    // ends, the payment event; a counter on each stage shows how far a press got. The press
    // control is not handed the button or the image, so it has to work with those on its own node.
    void SetUp() override {
        node = runtime.CreateNode("SpinButton");
        image = node->AddComponent<Engine::Image>();
        press = node->AddComponent<Engine::FortuneWheelButton>();
        button = node->AddComponent<Engine::Button>();
        button->onClick.AddListener("Spin", [this] { press->Press(); });
        press->pressCheck = [this] {
            ++checks;
            // The flag is read at the time of the call, so a test can refuse presses after set-up.
            return allow;
        };
        press->onClick.AddListener("Spin", [this] { ++spins; });
        press->onPressEnded.AddListener("UseEnergy", [this] { ++paid; });
        runtime.Step(0.02f);
    }

    Engine::Runtime runtime{Seeded(7)};
    Engine::Node* node = nullptr;
    Engine::Image* image = nullptr;
    Engine::FortuneWheelButton* press = nullptr;
    Engine::Button* button = nullptr;
    bool allow = true;
    int checks = 0;
    int spins = 0;
    int paid = 0;
};

TEST_F(FortuneWheelButtonTest, APressSpinsAtOnceAndPaysWhenItsAnimationEnds) {
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(spins, 1);
    EXPECT_EQ(paid, 0);
    EXPECT_NE(image->color, Engine::Color::White());
    // Half the press time catches the node while it is shrunk. The next step passes the end, where
    // colour and scale must return exactly to their start, and the last one shows that payment
    // does not repeat.
    runtime.Step(press->pressSeconds / 2);
    EXPECT_LT(node->LocalScale().x, 1.0f);
    EXPECT_EQ(paid, 0);
    runtime.Step(press->pressSeconds);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(image->color, Engine::Color::White());
    EXPECT_EQ(node->LocalScale(), Engine::Vec3::One());
    runtime.Step(press->pressSeconds);
    EXPECT_EQ(paid, 1);
}

TEST_F(FortuneWheelButtonTest, ARefusedCheckSpinsNothingAndCostsNothing) {
    allow = false;
    EXPECT_FALSE(press->Press());
    // The cost would come at the end of an animation, so frames must run before its absence means
    // anything.
    for (int i = 0; i < 30; ++i) runtime.Step(0.02f);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(spins, 0);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(image->color, Engine::Color::White());
}

TEST_F(FortuneWheelButtonTest, ANotInteractableButtonAsksTheCheckButSpinsNothing) {
    button->interactable = false;
    EXPECT_FALSE(press->Press());
    // The check is asked before the button's own state is looked at, so it counts even though the
    // press is then refused.
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(spins, 0);
}

TEST_F(FortuneWheelButtonTest, HidingMidPressStillPaysForTheSpinThatStarted) {
    ASSERT_TRUE(press->Press());
    node->SetActive(false);
    // The spin has already been given, so hiding must collect its cost within SetActive; waiting
    // for frames that a hidden node may not get would make the spin free.
    EXPECT_EQ(paid, 1);
    EXPECT_FALSE(press->IsPressing());
    node->SetActive(true);
    runtime.Step(1);
    EXPECT_EQ(paid, 1);
}

TEST_F(FortuneWheelButtonTest, TakesTheMainCameraOfTheMoment) {
    EXPECT_EQ(press->EventCamera(), nullptr);
    Engine::Node* first = runtime.CreateNode("First Camera");
    auto* camera = first->AddComponent<Engine::Camera>();
    camera->isMain = true;
    press->AcquireCamera();
    EXPECT_EQ(press->EventCamera(), camera);
    runtime.Destroy(first);
    runtime.Step(0.02f);
    // Once its camera is destroyed the control returns null, not a stale pointer, and it takes the
    // second camera when asked to acquire again.
    EXPECT_EQ(press->EventCamera(), nullptr);
    auto* second = runtime.CreateNode("Second Camera")->AddComponent<Engine::Camera>();
    second->isMain = true;
    press->AcquireCamera();
    EXPECT_EQ(press->EventCamera(), second);
}

}  // namespace
}  // namespace SpinTests
