// Behaviour lifecycle, frame by frame: each test writes "|" into the journal before a frame
// step, so the journal reads as the hooks of each frame in order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LifecycleProbe.h"
#include "engine/Log.h"

namespace EngineTests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The runtime and the probes share one journal. Probes keep a reference to it, so a test may clear
// it to drop earlier hooks and go on recording.
class LifecycleTest : public ::testing::Test {
protected:
    // The marker goes in before the step, so the hooks that follow it belong to that frame.
    void Frame(float dt = 0.1f) {
        journal.push_back("|");
        runtime.Step(dt);
    }
    Journal journal;  // outlives the runtime, whose end still reports hooks
    Engine::Runtime runtime{TestOptions()};
};

TEST_F(LifecycleTest, BuildWakesInCreationOrderAfterTheFieldsAreSet) {
    std::vector<std::string> seenAtAwake;
    // Build holds back waking until the builder returns. Behaviours then wake in creation order,
    // each getting Awake and OnEnable before the next one's turn.
    runtime.Build([&] {
        auto* root = runtime.CreateNode("Root");
        auto* a = root->AddComponent<LifecycleProbe>(journal, "A");
        auto* b = root->CreateChild("Child")->AddComponent<LifecycleProbe>(journal, "B");
        // The builder sets fields after AddComponent; Awake must see them.
        a->onAwake = [&] { seenAtAwake.push_back("A sees builder field"); };
        b->onAwake = [&] { seenAtAwake.push_back("B sees builder field"); };
        EXPECT_THAT(journal, IsEmpty()) << "nothing wakes while the builder runs";
    });
    EXPECT_THAT(journal, ElementsAre("A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"));
    EXPECT_THAT(seenAtAwake, ElementsAre("A sees builder field", "B sees builder field"));
}

// Here AddComponent runs both hooks before it returns, so a field set through the returned pointer
// comes too late for Awake.
TEST_F(LifecycleTest, AddComponentOutsideABuildWakesAtOnce) {
    auto* node = runtime.CreateNode("Loose");
    node->AddComponent<LifecycleProbe>(journal, "A");
    EXPECT_THAT(journal, ElementsAre("A.Awake", "A.OnEnable"));
}

TEST_F(LifecycleTest, StartRunsOnceBeforeTheFirstUpdate) {
    runtime.CreateNode("N")->AddComponent<LifecycleProbe>(journal, "A");
    journal.clear();
    Frame();
    Frame();
    EXPECT_THAT(journal, ElementsAre("|", "A.Start", "A.Update", "|", "A.Update"));
}

// The new behaviour wakes inside the Update that makes it, but its Start and first Update wait for
// the next frame. There L.Start comes before M.Update, because pending starts run ahead of all
// updates.
TEST_F(LifecycleTest, BehaviourMadeDuringUpdateStartsOnTheNextFrame) {
    auto* maker = runtime.CreateNode("Maker")->AddComponent<LifecycleProbe>(journal, "M");
    bool made = false;
    maker->onUpdate = [&] {
        // Without this guard the second frame would make another node and add its hooks to the
        // journal.
        if (made) return;
        made = true;
        runtime.CreateNode("Late")->AddComponent<LifecycleProbe>(journal, "L");
    };
    journal.clear();
    Frame();
    Frame();
    EXPECT_THAT(journal, ElementsAre("|", "M.Start", "M.Update", "L.Awake", "L.OnEnable", "|", "L.Start", "M.Update",
                                     "L.Update"));
}

TEST_F(LifecycleTest, InactiveSubtreeWakesOnFirstActivation) {
    Engine::Node* window = nullptr;
    runtime.Build([&] {
        window = runtime.CreateNode("Window");
        window->AddComponent<LifecycleProbe>(journal, "W");
        window->CreateChild("Row")->AddComponent<LifecycleProbe>(journal, "R");
        // Hidden while the builder still runs, so neither behaviour has woken yet and the journal
        // stays empty.
        window->SetActive(false);
    });
    EXPECT_THAT(journal, IsEmpty());
    Frame();
    EXPECT_THAT(journal, ElementsAre("|")) << "inactive behaviours neither start nor update";

    journal.clear();
    window->SetActive(true);
    EXPECT_THAT(journal, ElementsAre("W.Awake", "W.OnEnable", "R.Awake", "R.OnEnable"))
        << "woken inside the SetActive call";

    journal.clear();
    // Both have woken by now, so hiding and showing gives only OnDisable and OnEnable, parent
    // before child each time.
    window->SetActive(false);
    window->SetActive(true);
    EXPECT_THAT(journal, ElementsAre("W.OnDisable", "R.OnDisable", "W.OnEnable", "R.OnEnable")) << "Awake only once";
}

// A node counts as active only if all its ancestors are. The child's own flag ends up true, so
// activating the parent is enough to wake it.
TEST_F(LifecycleTest, ChildUnderInactiveParentStaysAsleepWhenOnlyItselfIsActivated) {
    auto* parent = runtime.CreateNode("Parent");
    parent->SetActive(false);
    auto* child = parent->CreateChild("Child");
    child->AddComponent<LifecycleProbe>(journal, "C");
    child->SetActive(false);
    child->SetActive(true);
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_FALSE(child->ActiveInHierarchy());
    parent->SetActive(true);
    EXPECT_THAT(journal, ElementsAre("C.Awake", "C.OnEnable"));
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveNodeDisables) {
    auto* hidden = runtime.CreateNode("Hidden");
    hidden->SetActive(false);
    auto* node = runtime.CreateNode("Node");
    node->AddComponent<LifecycleProbe>(journal, "A");
    journal.clear();
    // The node's own active flag is untouched; moving it under a hidden parent is what disables
    // it, inside the SetParent call. A null parent makes it a root again and enables it.
    node->SetParent(hidden);
    EXPECT_THAT(journal, ElementsAre("A.OnDisable"));
    node->SetParent(nullptr);
    EXPECT_THAT(journal, ElementsAre("A.OnDisable", "A.OnEnable"));
}

// The behaviour is disabled before its first frame, so Start is still owed and runs in the first
// frame after it is enabled again.
TEST_F(LifecycleTest, DisabledBehaviourIsNotSteppedAndGetsItsHooks) {
    auto* probe = runtime.CreateNode("N")->AddComponent<LifecycleProbe>(journal, "A");
    journal.clear();
    probe->SetEnabled(false);
    Frame();
    probe->SetEnabled(true);
    Frame();
    EXPECT_THAT(journal, ElementsAre("A.OnDisable", "|", "A.OnEnable", "|", "A.Start", "A.Update"));
}

// Destroy only marks the node. Removal follows the updates of that frame, deepest node first, with
// OnDisable and OnDestroy paired for each behaviour.
TEST_F(LifecycleTest, DestructionHappensAtTheEndOfTheFrameChildrenFirst) {
    Engine::Node* parent = nullptr;
    runtime.Build([&] {
        parent = runtime.CreateNode("Parent");
        parent->AddComponent<LifecycleProbe>(journal, "P");
        auto* child = parent->CreateChild("Child");
        child->AddComponent<LifecycleProbe>(journal, "C");
        child->CreateChild("Grandchild")->AddComponent<LifecycleProbe>(journal, "G");
    });
    // Made last, so it updates after the family it destroys; that is why P, C and G still update
    // in the same frame.
    auto* timer = runtime.CreateNode("Other")->AddComponent<LifecycleProbe>(journal, "O");
    // Uses up the Start hooks, so that the journal of the next frame holds only updates and the
    // destruction.
    Frame();
    journal.clear();
    auto parentRef = parent->Ref();
    timer->onUpdate = [&] {
        runtime.Destroy(parentRef.Get());
        EXPECT_NE(runtime.FindByName("Grandchild"), nullptr) << "still in the tree until phase 6";
    };
    Frame();
    EXPECT_THAT(journal, ElementsAre("|", "P.Update", "C.Update", "G.Update", "O.Update", "G.OnDisable", "G.OnDestroy",
                                     "C.OnDisable", "C.OnDestroy", "P.OnDisable", "P.OnDestroy"));
    EXPECT_FALSE(parentRef);
    EXPECT_EQ(runtime.FindByName("Grandchild", true), nullptr);
}

// OnDisable and OnDestroy are owed only to behaviours that had Awake, so this one leaves without
// an entry.
TEST_F(LifecycleTest, DestroyingANeverWokenBehaviourRunsNoHooks) {
    auto* hidden = runtime.CreateNode("Hidden");
    hidden->SetActive(false);
    hidden->AddComponent<LifecycleProbe>(journal, "A");
    runtime.Destroy(hidden);
    runtime.Destroy(hidden);  // a second mark is ignored
    Frame();
    EXPECT_THAT(journal, ElementsAre("|"));
    EXPECT_EQ(runtime.RootCount(), 0);
}

// What counts is having woken, not being active now: B is told although hidden, C is not because
// it never woke. Each notification reaches all woken behaviours before the next one is sent.
TEST_F(LifecycleTest, ApplicationNotificationsReachEveryWokenBehaviour) {
    auto* shown = runtime.CreateNode("Shown");
    shown->AddComponent<LifecycleProbe>(journal, "A");
    auto* later = runtime.CreateNode("Later");
    later->AddComponent<LifecycleProbe>(journal, "B");
    later->SetActive(false);  // woken, then hidden: still told
    auto* asleep = runtime.CreateNode("Asleep");
    asleep->SetActive(false);
    asleep->AddComponent<LifecycleProbe>(journal, "C");
    journal.clear();
    runtime.NotifyPause(true);
    runtime.NotifyFocus(false);
    runtime.NotifyQuit();
    EXPECT_THAT(journal, ElementsAre("A.Pause(1)", "B.Pause(1)", "A.Focus(0)", "B.Focus(0)", "A.Quit", "B.Quit"));
}

TEST_F(LifecycleTest, ThrowingHookIsLoggedAndTheFrameGoesOn) {
    Engine::LogCapture capture(runtime.GetLog());
    auto* bad = runtime.CreateNode("Bad")->AddComponent<LifecycleProbe>(journal, "Bad");
    runtime.CreateNode("Good")->AddComponent<LifecycleProbe>(journal, "Good");
    // The probe writes its entry before calling this, so "Bad.Update" is in the journal although
    // the hook throws. The logged line joins type, hook, node name and exception text.
    bad->onUpdate = [] { throw std::runtime_error("boom"); };
    journal.clear();
    Frame();
    EXPECT_THAT(journal, ElementsAre("|", "Bad.Start", "Good.Start", "Bad.Update", "Good.Update"));
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Error, "EngineTests::LifecycleProbe.Update on Bad: boom"));
}

// Works without the fixture because the runtime has to end while the journal can still be read.
TEST(RuntimeEnd, RemovesEverythingWithHooks) {
    Journal journal;
    {
        Engine::Runtime runtime(TestOptions());
        runtime.CreateNode("N")->CreateChild("C")->AddComponent<LifecycleProbe>(journal, "A");
        EXPECT_EQ(&Engine::Runtime::Current(), &runtime);
    }
    EXPECT_THAT(journal, ElementsAre("A.Awake", "A.OnEnable", "A.OnDisable", "A.OnDestroy"));
    EXPECT_EQ(Engine::Runtime::CurrentOrNull(), nullptr);
}

}  // namespace
}  // namespace EngineTests
