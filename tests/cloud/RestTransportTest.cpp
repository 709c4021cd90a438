// What the rest transport tells the game of its session: the player kept from an earlier
// run at once, and that the session has ended once the backend will not renew it.
#include "TransportFixture.h"

namespace TransportTests {
namespace {

using RestSession = TransportFixture;

TEST_P(RestSession, ASessionTheBackendWillNotRenewLeavesNobodySignedIn) {
    Client& ann = NewClient("ann");
    const std::string id = SignUp(ann, "ann@example.com");
    ASSERT_TRUE(ann.backend->CurrentUser());
    ASSERT_TRUE(Operator().DeleteAccount(Core::Identity::User(id), false).Ok());
    ann.backend->RenewSession();
    EXPECT_TRUE(ann.Until([&] { return !ann.backend->CurrentUser(); })) << "the game still counts ann as signed in";
}

TEST_P(RestSession, TheKeptPlayerIsNamedAtOnceAndNoMoreOnceItsSessionIsFoundEnded) {
    Client& first = NewClient("ann");
    const std::string id = SignUp(first, "ann@example.com");
    first.Settle();
    DropClient(first);

    Client& again = NewClient("ann");
    const std::optional<Cloud::BackendUser> named = again.backend->CurrentUser();
    ASSERT_TRUE(named) << "the kept player was not named at once";
    EXPECT_EQ(named->id, id);
    EXPECT_EQ(named->email, "ann@example.com");
    again.Settle();
    DropClient(again);

    ASSERT_TRUE(Operator().DeleteAccount(Core::Identity::User(id), false).Ok());
    Client& third = NewClient("ann");
    EXPECT_TRUE(third.Until([&] { return !third.backend->CurrentUser(); })) << "the ended session still names ann";
}

INSTANTIATE_TEST_SUITE_P(Rest, RestSession, testing::Values(Kind::Rest), KindName);

}  // namespace
}  // namespace TransportTests
