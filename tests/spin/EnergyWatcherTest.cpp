// The spin button's energy checks, the low-energy panel and the energy bar.
#include "spin/EnergyWatcher.h"

#include <gtest/gtest.h>

#include "SpinFixture.h"
#include "engine/Image.h"
#include "spin/EnergyBarFill.h"
#include "spin/LowEnergyWatcher.h"

namespace SpinTests {
namespace {

// Builds the panel the checks open and the prompt a failed use opens, both hidden, so a test that
// finds one showing knows the watcher showed it.
class EnergyWatcherTest : public SpinScene {
protected:
    EnergyWatcher* watcher = nullptr;
    Engine::Node* panel = nullptr;
    Engine::Node* prompt = nullptr;

    void SetUp() override {
        SpinScene::SetUp();
        if (HasFatalFailure()) return;
        runtime.Build([&] {
            Engine::Node* low = runtime.CreateNode("LowEnergy");
            low->AddComponent<LowEnergyWatcher>();
            panel = low->CreateChild("Panel");
            panel->SetActive(false);
            Engine::Node* button = runtime.CreateNode("SpinButton");
            watcher = button->AddComponent<EnergyWatcher>();
            watcher->gameRoot = root;
            prompt = button->CreateChild("NoEnergyPrompt");
            prompt->SetActive(false);
            watcher->NoEnergyPrompt = prompt;
        });
    }
};

TEST_F(EnergyWatcherTest, ASpinNeedsEnergyAboveNothingAndOtherwiseShowsTheLowEnergyPanel) {
    struct Case {
        int energy;
        bool allowed;
    };
    // Energy below 0 can only come from elsewhere; it buys no spin either.
    const Case cases[] = {{1, true}, {10, true}, {0, false}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.energy);
        // A refused check leaves the panel open, so it is hidden before each case. Otherwise the
        // -1 case would pass on the panel that the 0 case opened.
        panel->SetActive(false);
        Record()->energy = c.energy;
        EXPECT_EQ(watcher->GetEnergyCount(), c.allowed);
        EXPECT_EQ(panel->ActiveSelf(), !c.allowed);
        // The check spends nothing, even when it allows the spin. Taking the energy is left to
        // UseEnergy.
        EXPECT_EQ(Record()->energy, c.energy);
    }
}

TEST_F(EnergyWatcherTest, UsingEnergyTakesOneAndSavesOrShowsThePromptWithNoneLeft) {
    Record()->energy = 3;
    EXPECT_TRUE(watcher->UseEnergy());
    EXPECT_EQ(Record()->energy, 2);
    EXPECT_EQ(TextOf(txtEnergy), "2");
    EXPECT_FALSE(prompt->ActiveSelf());
    Settle();
    EXPECT_EQ(Stored().energy, 2);

    Record()->energy = 0;
    // Counted after the first use has settled, so an equal count later proves that the refused use
    // wrote nothing.
    const int writes = PlayerWrites();
    EXPECT_FALSE(watcher->UseEnergy());
    EXPECT_EQ(Record()->energy, 0);
    EXPECT_TRUE(prompt->ActiveSelf());
    EXPECT_EQ(PlayerWrites(), writes);
}

TEST_F(EnergyWatcherTest, TheBarFillsToEnergyOverTheCapAndPullsEnergyDownToIt) {
    Engine::Image* image = nullptr;
    runtime.Build([&] {
        Engine::Node* bar = runtime.CreateNode("EnergyBar");
        image = bar->AddComponent<Engine::Image>();
        bar->AddComponent<EnergyBarFill>()->gameRoot = root;
    });
    struct Case {
        int energy;
        int after;
        float fill;
    };
    // The fill is energy divided by a cap of 10, at most 1: 4 gives 0.4. An energy of 30 is first
    // cut to 10 in the record and then reads as full.
    const Case cases[] = {{4, 4, 0.4f}, {0, 0, 0}, {10, 10, 1}, {30, 10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.energy);
        Record()->energy = c.energy;
        runtime.Step(0.02f);
        EXPECT_EQ(Record()->energy, c.after);
        EXPECT_FLOAT_EQ(image->FillAmount(), c.fill);
    }
    Settle();
    EXPECT_EQ(Stored().energy, 10);
    // Nothing before the game root is set up.
    root->hasInitialized = false;
    // The same 30 that was cut to 10 above now survives a frame, because the bar leaves the record
    // alone while hasInitialized is false.
    Record()->energy = 30;
    runtime.Step(0.02f);
    EXPECT_EQ(Record()->energy, 30);
}

}  // namespace
}  // namespace SpinTests
