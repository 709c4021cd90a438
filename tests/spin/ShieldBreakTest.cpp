// The shield-break pictures over the second and a half after the node is switched on.
#include "presentation/ShieldBreak.h"

#include <gtest/gtest.h>

#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "scenes/SpinTemplates.h"

namespace SpinTests {
namespace {

// Three plain child nodes stand in for the pictures, so the timing can be tested without sprites.
// Everything starts hidden, and whatever Shown reports was put there by the sequence.
class ShieldBreakTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime.Build([&] {
            node = runtime.CreateNode("ShieldBreak");
            intact = node->CreateChild("Intact");
            broken = node->CreateChild("Broken");
            smoke = node->CreateChild("Smoke");
            for (Engine::Node* part : {intact, broken, smoke}) part->SetActive(false);
            auto* sequence = node->AddComponent<ShieldBreak>();
            // The order matters: the intact picture comes first, the broken one second.
            sequence->img = {intact, broken};
            sequence->explosion = smoke;
            // Left off, so that the first SetActive(true) in a test is what starts the sequence.
            node->SetActive(false);
        });
    }

    // Which of intact, broken and smoke show: "IBS" with '-' for hidden.
    std::string Shown() const {
        return std::string(intact->ActiveSelf() ? "I" : "-") + (broken->ActiveSelf() ? "B" : "-") +
               (smoke->ActiveSelf() ? "S" : "-");
    }

    Engine::Runtime runtime{[] {
        Engine::RuntimeOptions options;
        options.seed = 7;
        return options;
    }()};
    Engine::Node* node = nullptr;
    Engine::Node* intact = nullptr;
    Engine::Node* broken = nullptr;
    Engine::Node* smoke = nullptr;
};

TEST_F(ShieldBreakTest, IntactForHalfASecondThenBrokenWithSmokeForASecondThenNothing) {
    node->SetActive(true);
    // The intact picture is there at once, before any frame has been stepped.
    EXPECT_EQ(Shown(), "I--");
    for (int frame = 1; frame <= 20; ++frame) {
        runtime.Step(0.1f);
        const float t = 0.1f * static_cast<float>(frame);
        // The limits lie halfway between steps of 0.1 s, so rounding cannot tip a frame to the
        // wrong side. Frame 4 at 0.4 s is still intact, frame 5 is broken, frame 14 at 1.4 s still
        // is, and frame 15 shows nothing.
        const char* expected = t < 0.45f ? "I--" : (t < 1.45f ? "-BS" : "---");
        EXPECT_EQ(Shown(), expected) << "at " << t << " s";
    }
    // The sequence hides its pictures but leaves its own node on, so the node must be switched off
    // before it can be switched on for another hit.
    EXPECT_TRUE(node->ActiveSelf());
}

TEST_F(ShieldBreakTest, ASecondHitWhileOnPlaysNoSecondSequenceButSwitchingOffAndOnDoes) {
    node->SetActive(true);
    runtime.Step(0.3f);
    // Switching on a node that is already on must not restart the clock. At 0.6 s in total the
    // shield is broken; a restart at 0.3 s would still show it intact.
    node->SetActive(true);
    runtime.Step(0.3f);
    EXPECT_EQ(Shown(), "-BS");
    runtime.Step(1.0f);
    EXPECT_EQ(Shown(), "---");
    node->SetActive(false);
    node->SetActive(true);
    EXPECT_EQ(Shown(), "I--");
}

TEST_F(ShieldBreakTest, TheGamesCopyShowsItsOwnPicturesAndSmokeEachTimeItIsSwitchedOn) {
    // The templates have to be registered before Instantiate can find them by name.
    Scenes::RegisterSpinTemplates(runtime);
    Engine::Node* copy = runtime.Instantiate(Scenes::ShieldBreakTemplate);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->ActiveSelf());
    for (const char* part : {"Intact", "Broken", "Smoke"}) {
        auto* image = copy->Find(part)->GetComponent<Engine::Image>();
        ASSERT_NE(image, nullptr) << part;
        EXPECT_NE(image->sprite, nullptr) << part << " has no picture";
    }
    // A raid hands each hit a fresh smoke copy.
    auto* sequence = copy->GetComponent<ShieldBreak>();
    Engine::Node* smokeCopy = runtime.Instantiate(Scenes::ShieldSmokeTemplate, copy);
    ASSERT_NE(smokeCopy, nullptr);
    // Assigned while the copy is still off, so the sequence has the new smoke before it starts.
    sequence->explosion = smokeCopy;
    copy->SetActive(true);
    EXPECT_TRUE(copy->Find("Intact")->ActiveSelf());
    EXPECT_FALSE(smokeCopy->ActiveSelf());
    runtime.Step(0.6f);
    EXPECT_TRUE(copy->Find("Broken")->ActiveSelf());
    EXPECT_TRUE(smokeCopy->ActiveSelf());
}

}  // namespace
}  // namespace SpinTests
