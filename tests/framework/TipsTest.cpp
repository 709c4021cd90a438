// Tips through RFrameWork: shown under the container for three seconds, queued without one.
#include <gmock/gmock.h>

#include "FrameworkTest.h"
#include "engine/Animator.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "framework/RFrameWork.h"

namespace FrameworkTests {
namespace {

using Lumenkit::RFrameWork;
using ::testing::ElementsAre;

// Follows tips from AddTips through tipsQueue to child nodes of the container. The tests decide
// whether a tip can be shown by building, hiding or destroying the GameRoot/Canvas/TipsCtt nodes.
// A call to AddTips or ShowTips shows at most one tip, the oldest waiting; without a usable
// container the text stays queued.
class TipsTest : public FrameworkTest {
protected:
    Engine::Node* MakeContainer() {
        // An existing GameRoot is reused, since two nodes of that name would make a lookup by name
        // ambiguous.
        Engine::Node* gameRoot = runtime.FindByName("GameRoot");
        if (!gameRoot) gameRoot = runtime.CreateNode("GameRoot");
        return gameRoot->CreateChild("Canvas")->CreateChild("TipsCtt");
    }
    static std::string TipText(Engine::Node* tip) { return tip->GetComponent<Engine::Text>()->text; }
};

TEST_F(TipsTest, TipIsShownAtOnceAndGoneThreeSecondsLater) {
    Engine::Node* container = MakeContainer();
    // A container scale other than one makes the check on the tip's own local scale meaningful.
    container->SetLocalScale({2, 2, 2});
    RFrameWork::Instance()->AddTips("Not enough coins.");
    ASSERT_EQ(container->ChildCount(), 1);
    Engine::Node* tip = container->Child(0);
    EXPECT_EQ(TipText(tip), "Not enough coins.");
    EXPECT_EQ(tip->GetComponent<Engine::Animator>()->GetInteger("state"), 1);
    EXPECT_EQ(tip->LocalScale(), Engine::Vec3::One());

    // Five frames of 0.5 make 2.5 seconds, so the tip is still there; the sixth reaches 3.0 and
    // removes it.
    Run(5, 0.5f);
    EXPECT_EQ(container->ChildCount(), 1);
    Run(1, 0.5f);
    EXPECT_EQ(container->ChildCount(), 0);
}

TEST_F(TipsTest, TipBackingSitsUnderTheTextAndLetsPointerHitsThrough) {
    Engine::Node* container = MakeContainer();
    RFrameWork::Instance()->AddTips("Invalid Email Or Password.");
    ASSERT_EQ(container->ChildCount(), 1);
    Engine::Node* tip = container->Child(0);
    // On the tip's own node, so that it is drawn before (under) the text.
    const auto* backing = tip->GetComponent<Engine::Image>();
    ASSERT_NE(backing, nullptr);
    EXPECT_FALSE(backing->raycastTarget);
    EXPECT_LT(backing->color.a, 1.0f);
    EXPECT_EQ(TipText(tip), "Invalid Email Or Password.");
}

TEST_F(TipsTest, TipsWaitWithoutAContainerAndComeOutOldestFirstOnePerCall) {
    RFrameWork* frame = RFrameWork::Instance();
    frame->AddTips("A");
    EXPECT_THAT(frame->tipsQueue, ElementsAre("A"));

    Engine::Node* container = MakeContainer();
    // B joins the queue behind A, and the call shows only the front entry. B therefore waits until
    // ShowTips is called.
    frame->AddTips("B");
    ASSERT_EQ(container->ChildCount(), 1);
    EXPECT_EQ(TipText(container->Child(0)), "A");
    EXPECT_THAT(frame->tipsQueue, ElementsAre("B"));

    frame->ShowTips();
    ASSERT_EQ(container->ChildCount(), 2);
    EXPECT_EQ(TipText(container->Child(1)), "B");
    EXPECT_TRUE(frame->tipsQueue.empty());
}

TEST_F(TipsTest, ContainerIsLookedUpAgainAfterItWasDestroyed) {
    Engine::Node* first = MakeContainer();
    RFrameWork::Instance()->AddTips("one");
    // This takes the container down along with its parents, so a pointer kept from the first tip
    // would no longer be usable.
    runtime.Destroy(runtime.FindByName("GameRoot"));
    Run(1, 0.1f);

    Engine::Node* second = MakeContainer();
    RFrameWork::Instance()->AddTips("two");
    ASSERT_EQ(second->ChildCount(), 1);
    EXPECT_EQ(TipText(second->Child(0)), "two");
    (void)first;
}

TEST_F(TipsTest, InactiveContainerIsNotUsed) {
    // Only the parent is switched off; the container counts as inactive through it.
    MakeContainer()->Parent()->SetActive(false);
    RFrameWork::Instance()->AddTips("later");
    EXPECT_THAT(RFrameWork::Instance()->tipsQueue, ElementsAre("later"));
}

}  // namespace
}  // namespace FrameworkTests
