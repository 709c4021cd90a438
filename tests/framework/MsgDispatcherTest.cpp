// Named messages: order of delivery, removal of the last equal handler, sends that change
// the table while they run.
#include <stdexcept>

#include <gmock/gmock.h>

#include "FrameworkTest.h"
#include "framework/MsgDispatcher.h"

namespace FrameworkTests {
namespace {

using Lumenkit::MsgDispatcher;
using Lumenkit::MsgHandler;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The actors and the name are member initializers, so they are made anew for each test, after the
// base constructor has reset the process state.
class MsgDispatcherTest : public FrameworkTest {
protected:
    Actor* a = MakeActor("a");
    Actor* b = MakeActor("b");
    std::string name = MsgName("coins");
};

TEST_F(MsgDispatcherTest, CallsHandlersInRegistrationOrderWithTheData) {
    MsgDispatcher::Register(name, MsgHandler(a, &Actor::OnA));
    MsgDispatcher::Register(name, MsgHandler(b, &Actor::OnB));
    MsgDispatcher::Send(name, 5);
    EXPECT_THAT(journal, ElementsAre("a.A:5", "b.B:5"));
    EXPECT_EQ(MsgDispatcher::HandlerCount(name), 3u);  // the do-nothing handler leads the list
}

TEST_F(MsgDispatcherTest, RemovesOnlyTheLastEqualHandler) {
    MsgDispatcher::Register(name, MsgHandler(a, &Actor::OnA));
    MsgDispatcher::Register(name, MsgHandler(b, &Actor::OnB));
    MsgDispatcher::Register(name, MsgHandler(a, &Actor::OnA));
    // The list is a, b, a. Taking the last match leaves a, b; taking the first would leave b, a
    // and turn the journal round.
    MsgDispatcher::UnRegister(name, MsgHandler(a, &Actor::OnA));
    // Wrapped in std::string because DataText knows that type; a bare literal would travel as
    // const char* and be journaled as "?".
    MsgDispatcher::Send(name, std::string("x"));
    EXPECT_THAT(journal, ElementsAre("a.A:x", "b.B:x"));
}

TEST_F(MsgDispatcherTest, RemovingWhatIsNotRegisteredChangesNothing) {
    MsgDispatcher::Register(name, MsgHandler(a, &Actor::OnA));
    MsgDispatcher::UnRegister(name, MsgHandler(a, &Actor::OnB));  // other method
    MsgDispatcher::UnRegister(name, MsgHandler(b, &Actor::OnA));  // other object
    // Neither removing from nor sending to an unknown name creates an entry for it, which the
    // count of 0 below confirms.
    MsgDispatcher::UnRegister(MsgName("never"), MsgHandler(a, &Actor::OnA));
    MsgDispatcher::Send(MsgName("never"), 1);
    MsgDispatcher::Send(name, 1);
    EXPECT_THAT(journal, ElementsAre("a.A:1"));
    EXPECT_EQ(MsgDispatcher::HandlerCount(MsgName("never")), 0u);
}

TEST_F(MsgDispatcherTest, EntryStaysWithOnlyTheDoNothingHandler) {
    MsgDispatcher::Register(name, MsgHandler(a, &Actor::OnA));
    MsgDispatcher::UnRegister(name, MsgHandler(a, &Actor::OnA));
    // Removing handlers one by one leaves the entry with a count of 1, while UnRegisterAll drops
    // the entry and gives 0.
    EXPECT_EQ(MsgDispatcher::HandlerCount(name), 1u);
    MsgDispatcher::Send(name, 1);
    EXPECT_THAT(journal, IsEmpty());
}

TEST_F(MsgDispatcherTest, UnRegisterAllForgetsTheNameAndALaterRegisterStartsFresh) {
    MsgDispatcher::Register(name, MsgHandler(a, &Actor::OnA));
    MsgDispatcher::Register(name, MsgHandler(b, &Actor::OnB));
    MsgDispatcher::UnRegisterAll(name);
    MsgDispatcher::Send(name, 1);
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_EQ(MsgDispatcher::HandlerCount(name), 0u);

    MsgDispatcher::Register(name, MsgHandler(b, &Actor::OnB));
    MsgDispatcher::Send(name, 2);
    EXPECT_THAT(journal, ElementsAre("b.B:2"));
    // The do-nothing handler plus b; a does not come back with the new entry.
    EXPECT_EQ(MsgDispatcher::HandlerCount(name), 2u);
}

TEST_F(MsgDispatcherTest, HandlerRemovedDuringASendIsStillCalledByThatSendOnly) {
    MsgDispatcher::Register(name, MsgHandler(a, &Actor::OnA));
    MsgDispatcher::Register(name, MsgHandler(b, &Actor::OnB));
    // The first send still reaches b after a has removed it. The second send runs this callback
    // again, which then removes a handler that is no longer there and must change nothing.
    a->duringA = [&] { MsgDispatcher::UnRegister(name, MsgHandler(b, &Actor::OnB)); };
    MsgDispatcher::Send(name, 1);
    MsgDispatcher::Send(name, 2);
    EXPECT_THAT(journal, ElementsAre("a.A:1", "b.B:1", "a.A:2"));
}

TEST_F(MsgDispatcherTest, HandlerAddedDuringASendWaitsForTheNextSend) {
    MsgDispatcher::Register(name, MsgHandler(a, &Actor::OnA));
    a->duringA = [&] {
        MsgDispatcher::Register(name, MsgHandler(b, &Actor::OnB));
        // Limits the callback to one registration; otherwise the second send would add b once
        // more.
        a->duringA = nullptr;
    };
    MsgDispatcher::Send(name, 1);
    MsgDispatcher::Send(name, 2);
    EXPECT_THAT(journal, ElementsAre("a.A:1", "a.A:2", "b.B:2"));
}

TEST_F(MsgDispatcherTest, ClearingTheNameDuringASendLetsTheSendFinish) {
    MsgDispatcher::Register(name, MsgHandler(a, &Actor::OnA));
    MsgDispatcher::Register(name, MsgHandler(b, &Actor::OnB));
    // The whole entry disappears while it is being delivered, so the send must work from handlers
    // it keeps hold of itself.
    a->duringA = [&] { MsgDispatcher::UnRegisterAll(name); };
    MsgDispatcher::Send(name, 1);
    EXPECT_THAT(journal, ElementsAre("a.A:1", "b.B:1"));
}

TEST_F(MsgDispatcherTest, NamesAreCaseSensitive) {
    MsgDispatcher::Register(name, MsgHandler(a, &Actor::OnA));
    std::string upper = name;
    // The name starts with "coins", so only the case of its first letter differs.
    upper[0] = 'C';
    MsgDispatcher::Send(upper, 1);
    EXPECT_THAT(journal, IsEmpty());
}

TEST_F(MsgDispatcherTest, HandlerExceptionEndsTheDeliveryAndReachesTheCaller) {
    MsgDispatcher::Register(name, MsgHandler(a, &Actor::OnA));
    MsgDispatcher::Register(name, MsgHandler(b, &Actor::OnB));
    a->duringA = [] { throw std::runtime_error("bad data"); };
    EXPECT_THROW(MsgDispatcher::Send(name, 1), std::runtime_error);
    // a is listed because it journals before throwing; b comes later in the order and is never
    // reached.
    EXPECT_THAT(journal, ElementsAre("a.A:1"));
}

// Inherits the constructors and adds nothing, so &Derived::OnA is the very member pointer that
// &Actor::OnA gives.
class Derived : public Actor {
public:
    using Actor::Actor;
};

TEST_F(MsgDispatcherTest, HandlersAreEqualForTheSameMethodOnTheSameObject) {
    auto* d = runtime.CreateNode("d")->AddComponent<Derived>(journal, "d");
    EXPECT_EQ(MsgHandler(a, &Actor::OnA), MsgHandler(a, &Actor::OnA));
    // Only the static type of the object pointer differs. Both name the same object and method, so
    // a handler registered through one form can be removed through the other.
    EXPECT_EQ(MsgHandler(d, &Derived::OnA), MsgHandler(static_cast<Actor*>(d), &Actor::OnA));
    EXPECT_FALSE(MsgHandler(a, &Actor::OnA) == MsgHandler(a, &Actor::OnB));
    EXPECT_FALSE(MsgHandler(a, &Actor::OnA) == MsgHandler(b, &Actor::OnA));
    // A default-constructed handler and the do-nothing one both differ from a real handler.
    EXPECT_FALSE(MsgHandler(a, &Actor::OnA) == MsgHandler());
    EXPECT_FALSE(MsgHandler(a, &Actor::OnA) == MsgDispatcher::DoNothing());
}

}  // namespace
}  // namespace FrameworkTests
