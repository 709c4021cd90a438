// The frame side of a transport: what reaches the game's call-backs, and what it records as
// seen for the merge of the game's next write.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cloud/DeliveryDesk.h"

namespace {

using Cloud::DeliveryDesk;
using Cloud::JsonText;
using Cloud::ValueResult;

TEST(DeliveryDesk, ValuesReachOnlySubscriptionsStillWantedAndAreRecordedAsSeen) {
    DeliveryDesk desk;
    std::vector<JsonText> seen;
    const auto id = desk.Open("PlayerData/ann", [&](const ValueResult& result) { seen.push_back(result.json); });
    desk.Deliver(id, R"({"coin":1})");
    EXPECT_EQ(desk.Write("PlayerData/ann", R"({"coin":2})"), JsonText(R"({"coin":1})")) << "the write is based on it";
    desk.Written("PlayerData/ann", JsonText(R"({"coin":2})"), "", {});

    desk.Close(id);
    desk.Deliver(id, R"({"coin":7})");
    EXPECT_EQ(seen, (std::vector<JsonText>{R"({"coin":1})"}));
    EXPECT_EQ(desk.Write("PlayerData/ann", R"({"coin":3})"), JsonText(R"({"coin":2})"))
        << "a value for a closed subscription is not seen by the game, so no write is based on it";
}

TEST(DeliveryDesk, AnEndedSubscriptionGetsOneErrorThenNothing) {
    DeliveryDesk desk;
    std::vector<ValueResult> results;
    const auto id = desk.Open("PlayerData/bob", [&](const ValueResult& result) { results.push_back(result); });
    desk.End(id, "Permission denied");
    desk.End(id, "again");
    desk.Deliver(id, "1");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].error, "Permission denied");
    EXPECT_FALSE(desk.Active(id));
}

TEST(DeliveryDesk, ACallBackMayCloseItsOwnSubscriptionAndOpenAnother) {
    DeliveryDesk desk;
    int firstCalls = 0;
    int secondCalls = 0;
    DeliveryDesk::SubscriptionId first = 0;
    DeliveryDesk::SubscriptionId second = 0;
    first = desk.Open("a", [&](const ValueResult&) {
        ++firstCalls;
        desk.Close(first);
        second = desk.Open("b", [&](const ValueResult&) { ++secondCalls; });
    });
    desk.Deliver(first, "1");
    desk.Deliver(first, "2");
    desk.Deliver(second, "3");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);
}

TEST(DeliveryDesk, OnlySuccessfulReadsAndOtherAccountsChangeWhatWasSeen) {
    DeliveryDesk desk;
    std::vector<ValueResult> answers;
    auto keep = [&](const ValueResult& result) { answers.push_back(result); };
    desk.Read("Version", ValueResult{"", JsonText(R"("1.2")")}, keep);
    desk.Read("Version", ValueResult{"cannot reach the backend", std::nullopt}, keep);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(desk.Write("Version", R"("1.3")"), JsonText(R"("1.2")")) << "a failed read is no value of the path";
    desk.Written("Version", JsonText(R"("1.3")"), "", {});

    desk.AccountChanged();
    EXPECT_EQ(desk.Write("Version", R"("1.4")"), std::nullopt) << "nothing the last account saw counts";
}

TEST(DeliveryDesk, AnotherAccountStartsFromNothingSeenAndANewEmailKeepsThePhoto) {
    DeliveryDesk desk;
    std::vector<Cloud::AuthResult> answers;
    auto keep = [&](const Cloud::AuthResult& result) { answers.push_back(result); };
    desk.SignedIn(Cloud::BackendUser{"ann", "ann@example.com", "Ann", "ann.png"}, keep);
    desk.Read("Version", ValueResult{"", JsonText(R"("1.2")")}, {});
    desk.SignedIn(Cloud::BackendUser{"ann", "ann@example.com", "Ann", "ann.png"}, keep);
    EXPECT_EQ(desk.Write("Version", R"("1.3")"), JsonText(R"("1.2")")) << "the same account keeps what it saw";

    desk.Attached(Cloud::BackendUser{"ann", "ann@new.example", "Ann", ""}, keep);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers.back().user->photoUrl, "ann.png");
    EXPECT_EQ(desk.User()->email, "ann@new.example");

    desk.SignedIn(Cloud::BackendUser{"bob", "bob@example.com", "Bob", ""}, keep);
    EXPECT_EQ(desk.Write("Version", R"("1.4")"), std::nullopt) << "nothing ann saw counts for bob";
    desk.SignedOut();
    EXPECT_FALSE(desk.User());
}

}  // namespace
