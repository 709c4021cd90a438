/*
 * Checks how DisableWhen turns a meal's pending submissions, or an override by hand, into the
 * state of a button, an image, all children or a single child. Element builds a node carrying all
 * of these, the tests change the quest data on the fixture's root, and a stepped frame lets the
 * component apply its rule. Nothing on the node changes before that step, so each check follows
 * one. The last test covers the trigger a MenuScript fires on its animator.
 */
#include <gtest/gtest.h>

#include "QuestFixture.h"
#include "engine/Animator.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "quests/DisableWhen.h"
#include "quests/MenuScript.h"

namespace {

using namespace QuestTesting;
using Condition = DisableWhen::DisableCondition;

struct DisableWhenTest : QuestScene {
    // The meaning of intA depends on the case: for the submission condition it is the meal's quest
    // number, 1 to 3, while for ChildIndexA it is the index of the child to switch, counted from
    // 0.
    DisableWhen* Element(DisableWhen::Disabler disable, bool isEnable, std::vector<Condition> conditions,
                         int32_t intA = 1, int children = 3) {
        DisableWhen* element = nullptr;
        runtime.Build([&] {
            Engine::Node* node = runtime.CreateNode("Element");
            node->AddComponent<Engine::Image>();
            node->AddComponent<Engine::Button>();
            for (int i = 0; i < children; ++i) node->CreateChild("Child" + std::to_string(i));
            element = node->AddComponent<DisableWhen>();
            element->disable = disable;
            element->isEnable = isEnable;
            element->disableConditions = std::move(conditions);
            element->intA = intA;
        });
        return element;
    }
    static Engine::Button* ButtonOf(DisableWhen* e) { return e->GetNode()->GetComponent<Engine::Button>(); }
    static Engine::Image* ImageOf(DisableWhen* e) { return e->GetNode()->GetComponent<Engine::Image>(); }
};

TEST_F(DisableWhenTest, AButtonIsNotInteractableWhileItsMealHasAPendingSubmission) {
    // Until this is set a pending submission does not count as a met condition, as the first two
    // rows of the table test show.
    root->hasInitialized = true;
    DisableWhen* element = Element(DisableWhen::Disabler::Button, false, {Condition::QuestSubmissionAQueued}, 1);
    Submissions(QuestType::Breakfast) = {Submission(true)};
    runtime.Step(0.02f);
    EXPECT_FALSE(ButtonOf(element)->interactable);
    // Switching the button off also stops its image from catching clicks, and both come back
    // together.
    EXPECT_FALSE(ImageOf(element)->raycastTarget);
    EXPECT_FALSE(element->isActive);
    root->ResetSubmissions(1);
    EXPECT_FALSE(ButtonOf(element)->interactable);  // until the next frame
    runtime.Step(0.02f);
    EXPECT_TRUE(ButtonOf(element)->interactable);
    EXPECT_TRUE(ImageOf(element)->raycastTarget);
}

// One row of the truth table; drawn is the expected result. With no conditions the element is
// shown. Otherwise it is shown when "initialized and pending" equals isEnable: initialized,
// pending and isEnable false gives hidden, and the same with isEnable true gives shown.
struct SenseCase {
    bool initialized;
    bool pending;
    bool isEnable;
    bool noConditions;
    bool drawn;
};

TEST_F(DisableWhenTest, TheSenseAndTheConditionDecideTheState) {
    for (const SenseCase c : {SenseCase{false, true, false, false, true}, SenseCase{false, true, true, false, false},
                              SenseCase{true, true, false, false, false}, SenseCase{true, true, true, false, true},
                              SenseCase{true, false, false, false, true}, SenseCase{true, false, true, false, false},
                              SenseCase{true, true, false, true, true}, SenseCase{true, true, true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "initialized " << c.initialized << ", pending " << c.pending << ", isEnable "
                                        << c.isEnable << ", no conditions " << c.noConditions);
        root->hasInitialized = c.initialized;
        Submissions(QuestType::Lunch) = {Submission(c.pending)};
        std::vector<Condition> conditions;
        if (!c.noConditions) conditions.push_back(Condition::QuestSubmissionAQueued);
        DisableWhen* element = Element(DisableWhen::Disabler::Image, c.isEnable, conditions, 2);
        runtime.Step(0.02f);
        EXPECT_EQ(ImageOf(element)->Enabled(), c.drawn);
        EXPECT_EQ(element->isActive, c.drawn);
        // Each round builds its own element, so the old one is removed before the next row changes
        // the data.
        runtime.Destroy(element->GetNode());
    }
}

TEST_F(DisableWhenTest, AHandOverrideHoldsUntilTheConditionsRuleAgain) {
    root->hasInitialized = true;
    DisableWhen* element = Element(DisableWhen::Disabler::Children, false, {Condition::QuestSubmissionAQueued}, 3);
    Engine::Node* node = element->GetNode();
    runtime.Step(0.02f);
    EXPECT_TRUE(node->Child(0)->ActiveSelf());
    // No dinner submission is pending, so the conditions alone would leave the children on; only
    // the override turns them off.
    element->SetStateManual(false);
    runtime.Step(0.02f);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(node->Child(i)->ActiveSelf());
    element->SetStateManual(true);
    Submissions(QuestType::Dinner) = {Submission(true)};
    runtime.Step(0.02f);
    EXPECT_TRUE(node->Child(2)->ActiveSelf());  // on, whatever the pending count
    // The dinner submission is still pending, so handing control back to the conditions switches
    // the children off on the next frame.
    element->SetStateAutomatic();
    runtime.Step(0.02f);
    EXPECT_FALSE(node->Child(2)->ActiveSelf());
    // Both set by hand: the disabling one wins.
    element->isManuallyEnable = element->isManuallyDisable = true;
    // With nothing pending the conditions would enable the children, so the result below can come
    // only from the overrides.
    root->ResetSubmissions(3);
    runtime.Step(0.02f);
    EXPECT_FALSE(node->Child(1)->ActiveSelf());
}

TEST_F(DisableWhenTest, AChildIndexBeyondTheChildrenSwitchesNothingAndSaysErrorEveryFrame) {
    // Three children have the indexes 0 to 2, so 4 points past the last one.
    DisableWhen* element = Element(DisableWhen::Disabler::ChildIndexA, true, {}, 4);
    // Opened after the build, so the count covers the two frames alone, one error for each.
    Engine::LogCapture log(runtime.GetLog());
    runtime.Step(0.02f);
    runtime.Step(0.02f);
    int errors = 0;
    for (const Engine::LogLine& line : log.Lines())
        if (line.level == Engine::LogLevel::Error && line.text == "ERROR") ++errors;
    EXPECT_EQ(errors, 2);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(element->GetNode()->Child(i)->ActiveSelf());

    DisableWhen* second = Element(DisableWhen::Disabler::ChildIndexA, false, {}, 1);
    // An element without conditions stays on by itself, so it takes an override to see that child
    // 1 is switched and its neighbour is not.
    second->SetStateManual(false);
    runtime.Step(0.02f);
    EXPECT_FALSE(second->GetNode()->Child(1)->ActiveSelf());
    EXPECT_TRUE(second->GetNode()->Child(0)->ActiveSelf());
}

TEST_F(DisableWhenTest, AMenuScriptFiresItsAnimatorsTrigger) {
    Engine::Animator* animator = nullptr;
    MenuScript* menu = nullptr;
    MenuScript* bare = nullptr;
    runtime.Build([&] {
        Engine::Node* node = runtime.CreateNode("Menu");
        animator = node->AddComponent<Engine::Animator>();
        menu = node->AddComponent<MenuScript>();
        // This node has no animator, which is the failing case at the end: the call logs an error
        // and returns.
        bare = runtime.CreateNode("Bare")->AddComponent<MenuScript>();
    });
    menu->SetTrigger();
    EXPECT_TRUE(animator->IsTriggerSet("T"));
    EXPECT_EQ(animator->TriggerCount("T"), 1);
    Engine::LogCapture log(runtime.GetLog());
    bare->SetTrigger();
    EXPECT_TRUE(log.ContainsPart(Engine::LogLevel::Error, "no animation controller"));
}

}  // namespace
