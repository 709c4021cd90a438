// The screen node base: delays owned by the node, message registrations removed with it,
// the node pool's refusal of copies, the text setters and their fixed error lines.
#include <gmock/gmock.h>

#include "FrameworkTest.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Text.h"
#include "framework/MsgDispatcher.h"
#include "support/CaseName.h"

namespace FrameworkTests {
namespace {

using Lumenkit::MsgDispatcher;
using Lumenkit::MsgHandler;
using Lumenkit::StageActorSimplify;
using Lumenkit::Transform;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- delays -------------------------------------------------------------------------------

class StageDelayTest : public FrameworkTest {
protected:
    Actor* wnd = MakeActor("Wnd");
    // The frame number is read when the returned function runs, not when Note is called, so an
    // entry such as "early@1" tells on which frame the delay fired. The function holds the
    // fixture's this pointer.
    std::function<void()> Note(std::string what) {
        return [this, what] { journal.push_back(what + "@" + std::to_string(runtime.GetTime().frameCount)); };
    }
};

// The journal is checked before any frame has run, so an action called from inside Delay would
// show up here. The first frame, counted as 1, then runs it.
TEST_F(StageDelayTest, ZeroDelayRunsOnTheNextFrameNotDuringTheCall) {
    wnd->Delay(0, Note("zero"));
    EXPECT_THAT(journal, IsEmpty());
    Run(1, 0.25f);
    EXPECT_THAT(journal, ElementsAre("zero@1"));
}

// With frames of 0.5 s, "early" falls due on frame 1 and "late" would fall due at 2 s, on frame 4.
// The node is hidden at 1 s, and the four frames after that reach 3 s, so a delay that survived
// would have had time to run.
TEST_F(StageDelayTest, HidingTheNodeDropsThePendingDelayAndShowingDoesNotReviveIt) {
    wnd->Delay(2, Note("late"));
    wnd->Delay(0.5f, Note("early"));
    Run(2, 0.5f);  // one second
    // No frame passes between hiding and showing, so the drop cannot depend on a frame finding the
    // node hidden.
    wnd->Hide();
    wnd->Show();
    Run(4, 0.5f);
    EXPECT_THAT(journal, ElementsAre("early@1"));
}

// Only the parent is hidden, and row holds the delay. The delay would be due on the second of the
// four frames, so the empty journal shows that hiding reaches down the tree.
TEST_F(StageDelayTest, HidingAParentDropsTheDelaysOfTheNodesBelow) {
    Actor* row = MakeActor("Row", wnd->GetNode());
    row->Delay(1, Note("row"));
    wnd->Hide();
    wnd->Show();
    Run(4, 0.5f);
    EXPECT_THAT(journal, IsEmpty());
}

// Frame 1 gives the delay 0.5 s of its 1 s. Frames 2 to 5 run at time scale 0 and add nothing,
// though the frame count goes on. Frame 6 adds the other 0.5 s, hence "d@6".
TEST_F(StageDelayTest, DelayRunsOnGameTime) {
    wnd->Delay(1, Note("d"));
    Run(1, 0.5f);
    runtime.SetTimeScale(0);  // the sign-in screen pauses the game
    Run(4, 0.5f);
    EXPECT_THAT(journal, IsEmpty());
    runtime.SetTimeScale(1);
    Run(1, 0.5f);
    EXPECT_THAT(journal, ElementsAre("d@6"));
}

// ---- messages -----------------------------------------------------------------------------

class NodeMsgTest : public FrameworkTest {
protected:
    Actor* a = MakeActor("a");
    Actor* b = MakeActor("b");
    std::string name = MsgName("refresh");
};

// Registering does not look for duplicates, so one message reaches the same handler twice. Removal
// takes every record that matches name and handler, so one call undoes both registrations.
TEST_F(NodeMsgTest, SameHandlerTwiceMakesTwoRecordsAndOneRemovalTakesBoth) {
    a->RegisterMsg(name, MsgHandler(a, &Actor::OnA));
    a->RegisterMsg(name, MsgHandler(a, &Actor::OnA));
    a->SendMsg(name, 1);
    EXPECT_THAT(journal, ElementsAre("a.A:1", "a.A:1"));
    ASSERT_EQ(a->MsgRecorder().size(), 2u);

    // Read after both registrations, so that the difference counts just the records that the
    // removal gives back.
    const size_t freeBefore = StageActorSimplify::MsgRecord::FreeCount();
    a->UnRegisterMsg(name, MsgHandler(a, &Actor::OnA));
    EXPECT_THAT(a->MsgRecorder(), IsEmpty());
    EXPECT_EQ(StageActorSimplify::MsgRecord::FreeCount(), freeBefore + 2);
    // The count is 1, not 0, once the node's registrations for the name are gone. It likewise
    // reads 2 in the destroy test, where b's handler is the one left.
    EXPECT_EQ(MsgDispatcher::HandlerCount(name), 1u);
}

TEST_F(NodeMsgTest, RemovalByHandlerKeepsTheOtherHandlersOfTheName) {
    a->RegisterMsg(name, MsgHandler(a, &Actor::OnA));
    a->RegisterMsg(name, MsgHandler(a, &Actor::OnB));
    a->UnRegisterMsg(name, MsgHandler(a, &Actor::OnA));
    a->SendMsg(name, 2);
    EXPECT_THAT(journal, ElementsAre("a.B:2"));
    ASSERT_EQ(a->MsgRecorder().size(), 1u);
    // MsgHandler compares by value: one built afresh from the same object and member function
    // equals the recorded one. Removal by handler relies on this, as callers pass a new MsgHandler
    // each time.
    EXPECT_EQ(a->MsgRecorder()[0]->OnMsgReceived, MsgHandler(a, &Actor::OnB));
}

// Three registrations separate the two conditions: a's other name must survive, and so must b's
// handler for the same name. The sends also show that a message from a reaches b, and that a node
// needs no registration of its own to send.
TEST_F(NodeMsgTest, RemovalByNameTakesOnlyThisNodesRegistrations) {
    const std::string other = MsgName("other");
    a->RegisterMsg(name, MsgHandler(a, &Actor::OnA));
    a->RegisterMsg(other, MsgHandler(a, &Actor::OnB));
    b->RegisterMsg(name, MsgHandler(b, &Actor::OnA));
    a->UnRegisterMsg(name);
    a->SendMsg(name, 3);
    a->SendMsg(other, 4);
    EXPECT_THAT(journal, ElementsAre("b.A:3", "a.B:4"));
}

// The pool of records is shared between nodes: the record that a gives back is there for b to
// take, so the free count falls by one.
TEST_F(NodeMsgTest, RecordsAreReusedFromThePool) {
    a->RegisterMsg(name, MsgHandler(a, &Actor::OnA));
    a->UnRegisterMsg(name);
    const size_t free = StageActorSimplify::MsgRecord::FreeCount();
    // Guards the subtraction below, since free is unsigned and 0 - 1 would wrap to a huge number.
    ASSERT_GT(free, 0u);
    b->RegisterMsg(name, MsgHandler(b, &Actor::OnB));
    EXPECT_EQ(StageActorSimplify::MsgRecord::FreeCount(), free - 1);
    EXPECT_EQ(b->MsgRecorder()[0]->Name, name);
}

// The order is the point: the hook runs first, and a message sent from it still reaches a, then
// a's handlers go. Removing them before the hook would lose "a.A:0".
TEST_F(NodeMsgTest, DestroyingANodeRemovesExactlyItsOwnHandlersAfterOnBeforeDestroy) {
    a->RegisterMsg(name, MsgHandler(a, &Actor::OnA));
    b->RegisterMsg(name, MsgHandler(b, &Actor::OnB));
    // Still registered while the hook runs.
    a->beforeDestroy = [&] { MsgDispatcher::Send(name, 0); };
    runtime.Destroy(a->GetNode());
    Run(1, 0.1f);
    EXPECT_THAT(journal, ElementsAre("a.OnBeforeDestroy", "a.A:0", "b.B:0"));

    // Cleared so that the second send is judged alone. Only b may answer now; a handler left
    // behind for a would be called on a destroyed object.
    journal.clear();
    MsgDispatcher::Send(name, 5);
    EXPECT_THAT(journal, ElementsAre("b.B:5"));
    EXPECT_EQ(MsgDispatcher::HandlerCount(name), 2u);
}

// Removal on destroy must not hang on the component ever having been active. The node is therefore
// made inactive before the component is added, an order that MakeActor leaves no room for.
TEST_F(NodeMsgTest, NodeThatNeverWokeStillTakesItsHandlersAlong) {
    Engine::Node* hidden = runtime.CreateNode("Hidden");
    hidden->SetActive(false);
    auto* sleeper = hidden->AddComponent<Actor>(journal, "sleeper");
    sleeper->RegisterMsg(name, MsgHandler(sleeper, &Actor::OnA));
    runtime.Destroy(hidden);
    Run(1, 0.1f);
    MsgDispatcher::Send(name, 1);
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_EQ(MsgDispatcher::HandlerCount(name), 1u);
}

// ---- node pool ----------------------------------------------------------------------------

class NodePoolTest : public FrameworkTest {
protected:
    Actor* wnd = MakeActor("Wnd");
};

// The pool matches a node's name against the keys that GetNodeFromPool was asked for. A copy is
// named "Tips (Clone)", which is not the key "Tips", so it is refused, stays active, and the next
// request makes yet another copy.
TEST_F(NodePoolTest, CopiesAreAlwaysNewAndThePoolRefusesThem) {
    Engine::Node* first = wnd->GetNodeFromPool("Tips");
    Engine::Node* second = wnd->GetNodeFromPool("Tips");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Name(), "Tips (Clone)");
    EXPECT_EQ(first->Parent(), nullptr);
    EXPECT_TRUE(first->ActiveSelf());

    EXPECT_FALSE(wnd->RecycleToPool(first));
    // The Transform form refuses a copy in the same way as the node form.
    EXPECT_FALSE(wnd->RecycleToPool(Transform(second)));
    EXPECT_TRUE(first->ActiveSelf());
    EXPECT_TRUE(second->ActiveSelf());
    EXPECT_NE(wnd->GetNodeFromPool("Tips"), first);
}

// Filing switches the node off and taking it out does not switch it on again, so whoever takes a
// filed node has to activate it.
TEST_F(NodePoolTest, NodeNamedAfterAKeyIsFiledInactiveAndHandedOutAsItIs) {
    wnd->GetNodeFromPool("Tips");  // makes the key
    Engine::Node* idle = runtime.CreateNode("Tips");
    EXPECT_TRUE(wnd->RecycleToPool(idle));
    EXPECT_FALSE(idle->ActiveSelf());

    EXPECT_EQ(wnd->GetNodeFromPool("Tips"), idle);
    EXPECT_FALSE(idle->ActiveSelf());
    // One node was filed and it has been taken, so this request finds the stack empty and falls
    // back to a new copy.
    Engine::Node* next = wnd->GetNodeFromPool("Tips");
    EXPECT_NE(next, idle);
    EXPECT_EQ(next->Name(), "Tips (Clone)");
}

// No request was made for this name, so there is no stack to file the node in. The refusal must
// leave the node active, or a stray would vanish from view.
TEST_F(NodePoolTest, NodeWithoutAStackIsLeftAlone) {
    Engine::Node* stray = runtime.CreateNode(MsgName("NeverAKey"));
    EXPECT_FALSE(wnd->RecycleToPool(stray));
    EXPECT_TRUE(stray->ActiveSelf());
}

// The stack still holds an entry for the destroyed node, and handing it out would give the caller
// a dead node. The "(Clone)" in the name shows that a fresh copy was made instead.
TEST_F(NodePoolTest, FiledNodeThatLeftTheTreeIsSkipped) {
    wnd->GetNodeFromPool("TL_TransCTime");
    Engine::Node* idle = runtime.CreateNode("TL_TransCTime");
    ASSERT_TRUE(wnd->RecycleToPool(idle));
    runtime.Destroy(idle);
    Run(1, 0.1f);
    Engine::Node* taken = wnd->GetNodeFromPool("TL_TransCTime");
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->Name(), "TL_TransCTime (Clone)");
}

// An unknown name is no hard failure: both lookups return null, so callers must check, and a
// warning quotes the name.
TEST_F(NodePoolTest, MissingTemplateGivesNoNode) {
    EXPECT_EQ(wnd->GetNodeFromPool("NoSuchPfb"), nullptr);
    EXPECT_EQ(wnd->GetGlobalTemplate("NoSuchPfb"), nullptr);
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Warning, "\"NoSuchPfb\" not found"));
}

// Templates are asked for by plain name, sprites by folder and name.
TEST_F(NodePoolTest, GlobalLoadsUseThePackagedResources) {
    const Engine::Template* tips = wnd->GetGlobalTemplate("Tips");
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->name, "Tips");
    EXPECT_NE(wnd->GetGlobalSprite("drawGift/1"), nullptr);
}

// ---- text and image setters ---------------------------------------------------------------

enum class Target { Node, Transform, Text };

struct SetStringCase {
    Target target;
    const char* missingError;
};
// GoogleTest finds this by argument type, so it must stay in the same namespace as SetStringCase.
// Without it a case prints as raw bytes.
void PrintTo(const SetStringCase& c, std::ostream* out) {
    *out << (c.target == Target::Node ? "node" : c.target == Target::Transform ? "transform" : "text");
}

class SetStringTest : public FrameworkTest, public ::testing::WithParamInterface<SetStringCase> {
protected:
    // Puts each value kind through the member for the case's target kind.
    template <class Value>
    void Set(Engine::Node* node, Value value) {
        // The value keeps its own type on the way through, so each call picks the string, int or
        // double form of SetString. A null node becomes an empty Transform or a null Text, which
        // lets the same tests cover a missing target for all three kinds.
        switch (GetParam().target) {
            case Target::Node:
                StageActorSimplify::SetString(node, value);
                break;
            case Target::Transform:
                StageActorSimplify::SetString(Transform(node), value);
                break;
            case Target::Text:
                StageActorSimplify::SetString(node ? node->GetComponent<Engine::Text>() : nullptr, value);
                break;
        }
    }
    Engine::Node* withText = runtime.CreateNode("Label");
    Engine::Text* text = withText->AddComponent<Engine::Text>();
    Engine::Node* bare = runtime.CreateNode("Bare");
};

// Doubles are written without trailing zeros: 250.0 gives "250", and 2.5 keeps its fraction. A
// successful write logs nothing.
TEST_P(SetStringTest, PutsStringsAndNumbersIntoThePresentText) {
    Set(withText, std::string_view("Not enough coins."));
    EXPECT_EQ(text->text, "Not enough coins.");
    Set(withText, 7);
    EXPECT_EQ(text->text, "7");
    Set(withText, -1);
    EXPECT_EQ(text->text, "-1");
    Set(withText, 250.0);
    EXPECT_EQ(text->text, "250");
    Set(withText, 2.5);
    EXPECT_EQ(text->text, "2.5");
    EXPECT_TRUE(capture.Lines().empty());
}

// Each of the three calls logs one line, whatever the type of its value. The component count of 0
// shows that a missing Text is not added on the fly.
TEST_P(SetStringTest, MissingTextChangesNothingAndLogsTheFixedError) {
    text->text = "kept";
    Set(bare, std::string_view("lost"));
    Set(bare, 7);
    Set(bare, 250.0);
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.level, Engine::LogLevel::Error);
        EXPECT_EQ(line.text, GetParam().missingError);
    }
    EXPECT_EQ(text->text, "kept");
    EXPECT_EQ(bare->ComponentCount(), 0);
}

TEST_P(SetStringTest, NoTargetAtAllLogsTheSameError) {
    Set(nullptr, 3);
    EXPECT_TRUE(capture.Contains(Engine::LogLevel::Error, GetParam().missingError));
}

// The lines are compared whole, so a change to the wording in the setters has to be made here too.
INSTANTIATE_TEST_SUITE_P(
    Targets, SetStringTest,
    ::testing::Values(SetStringCase{Target::Node, "<<<框架使用错误，要赋值的语句传入Stagenode没有Text组件>>>"},
                      SetStringCase{Target::Transform, "<<<框架使用错误，要赋值的语句传入Transform没有Text组件>>>"},
                      SetStringCase{Target::Text, "<<<框架使用错误，要赋值的语句没有Text组件>>>"}),
    TestSupport::PrintedName());

class StageSettersTest : public FrameworkTest {};

// A loaded sprite is named after the last part of its path, so "drawGift/2" gives "2". Passing a
// null sprite is allowed and clears the image, while a node without an Image gets an error that
// names the node.
TEST_F(StageSettersTest, ImageSettersPutTheSpriteOrSayWhatIsMissing) {
    Engine::Node* icon = runtime.CreateNode("Icon");
    auto* image = icon->AddComponent<Engine::Image>();
    StageActorSimplify::LoadSetImage(icon, "drawGift/2");
    ASSERT_NE(image->sprite, nullptr);
    EXPECT_EQ(image->sprite->name, "2");
    StageActorSimplify::SetImage(image, nullptr);
    EXPECT_EQ(image->sprite, nullptr);
    StageActorSimplify::LoadSetImage(image, "drawGift/3");
    EXPECT_EQ(image->sprite->name, "3");

    StageActorSimplify::SetImage(runtime.CreateNode("Plain"), image->sprite);
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Error, "SetImage on Plain without an Image"));
}

// The first two lines are written before LogType is touched, so a new node starts out logging.
// Setting 0 silences it.
TEST_F(StageSettersTest, LogInfoWritesOnlyWhileLogTypeIsOne) {
    Actor* wnd = MakeActor("Wnd");
    wnd->LogInfo("shown");
    wnd->LogInfo(2.5);
    wnd->LogType = 0;
    wnd->LogInfo("hidden");
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "shown");
    EXPECT_EQ(lines[1].text, "2.5");
    EXPECT_EQ(lines[1].level, Engine::LogLevel::Info);
}

}  // namespace
}  // namespace FrameworkTests
