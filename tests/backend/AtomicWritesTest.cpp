// Writes made as one (SetAtomic): all stored or none, subscribers told once; and values made
// inside the transaction from what is stored (GroupWrite::resolve).
#include "CoreFixture.h"

namespace {

using Core::Identity;

struct AtomicWrites : CoreFixture {
    // PrepareSet runs here, outside the transaction, and its outcome travels inside the
    // GroupWrite. A bad value such as "{bad" therefore does not fail in this helper but comes back
    // as that write's error from SetAtomic.
    Core::GroupWrite Write(const Identity& who, const std::string& path, const std::string& json) {
        return Core::GroupWrite{who, core->PrepareSet(path, json), std::nullopt, false};
    }
    // Adds `step` to the number stored at the path.
    Core::GroupWrite Add(const Identity& who, const std::string& path, int step) {
        // The "null" only fills the place of the value: resolve supplies the real one from what is
        // stored. With 1 stored and a step of 4 it returns "5".
        Core::GroupWrite write = Write(who, path, "null");
        write.resolve = [step](const std::optional<std::string>& stored) -> Core::Result<std::string> {
            // Stored values arrive as JSON text, so a string still has its quotes. The check must
            // come before std::stoi, which would throw on such a text instead of giving a refusal.
            if (stored && *stored == "\"stop\"") return Core::Result<std::string>::Fail("not a counter");
            return Core::Result<std::string>::Of(std::to_string((stored ? std::stoi(*stored) : 0) + step));
        };
        return write;
    }
    Identity u1 = Identity::User("u1");
};

TEST_F(AtomicWrites, AllOrNothingAndToldOnce) {
    AdminSet("PlayerData/u1", R"({"coin":1,"gem":1,"name":"stop"})");
    AdminSet("PlayerData/u2", R"({"coin":1})");
    Recorder record;
    ASSERT_TRUE(core->Subscribe(Identity::Admin(), "PlayerData/u1", record.Callback()).Ok());

    struct Case {
        const char* what;
        std::vector<Core::GroupWrite> writes;
        std::string refusal;  // a part of every write's error; empty: stored
    };
    std::vector<Case> cases;
    cases.push_back({"another's path",
                     {Write(u1, "PlayerData/u1/coin", "5"), Write(u1, "PlayerData/u2/coin", "0")},
                     "permission denied"});
    cases.push_back(
        {"a bad value", {Write(u1, "PlayerData/u1/coin", "5"), Write(u1, "PlayerData/u1/gem", "{bad")}, "bad value"});
    cases.push_back({"a refused resolve",
                     {Write(u1, "PlayerData/u1/coin", "5"), Add(u1, "PlayerData/u1/name", 1)},
                     "not a counter"});
    for (Case& c : cases) {
        // The count is taken afresh because Subscribe has already delivered the starting value.
        const size_t told = record.values.size();
        const std::vector<Core::Result<std::string>> results = core->SetAtomic(std::move(c.writes));
        ASSERT_EQ(results.size(), 2u) << c.what;
        // Both results must carry the refusal, also that of the valid coin write, since it was
        // undone with its partner.
        for (const Core::Result<std::string>& result : results) {
            EXPECT_NE(result.error.find(c.refusal), std::string::npos) << c.what << ": " << result.error;
        }
        // The coin write is valid and stands first in each group, so a 5 here would mean that it
        // was kept although the group failed.
        EXPECT_EQ(AdminGet("PlayerData/u1/coin"), "1") << c.what << ": nothing stored";
        EXPECT_EQ(record.values.size(), told) << c.what << ": nobody told";
    }

    const size_t told = record.values.size();
    // The refused groups left the record as it was, so the sums start from 1: coin 1+4=5 and gem
    // 1+2=3. The null removes the name.
    const auto results = core->SetAtomic(
        {Add(u1, "PlayerData/u1/coin", 4), Add(u1, "PlayerData/u1/gem", 2), Write(u1, "PlayerData/u1/name", "null")});
    for (const auto& result : results) EXPECT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(AdminGet("PlayerData/u1"), R"({"coin":5,"gem":3})");
    ASSERT_EQ(record.values.size(), told + 1) << "one notice for the writes made as one";
    EXPECT_EQ(record.values.back(), R"({"coin":5,"gem":3})");
}

TEST_F(AtomicWrites, ARolledBackRecordReadsAsStoredAgain) {
    AdminSet("PlayerData/u1", R"({"coin":1,"gem":1})");
    Recorder coin;  // read inside the transaction, after the write that is then rolled back
    ASSERT_TRUE(core->Subscribe(Identity::Admin(), "PlayerData/u1/coin", coin.Callback()).Ok());
    // The first write is allowed and the second is refused, so the new record exists inside the
    // transaction for a moment and is then undone.
    const auto results =
        core->SetAtomic({Write(u1, "PlayerData/u1", R"({"coin":2,"gem":2})"), Write(u1, "PlayerData/u2", "1")});
    ASSERT_FALSE(results[0].Ok());
    // The record and a child of it are both read: a copy kept from inside the transaction would
    // show 2 in either place.
    EXPECT_EQ(AdminGet("PlayerData/u1"), R"({"coin":1,"gem":1})");
    EXPECT_EQ(AdminGet("PlayerData/u1/gem"), "1");
    // The one value is the starting one; the undone 2 must not reach the subscriber.
    EXPECT_EQ(coin.values.size(), 1u);
}

TEST_F(AtomicWrites, OnlyTheAdminReadsTheRoot) {
    AdminSet("PlayerData/u1", R"({"coin":1})");
    const Core::Result<std::optional<std::string>> root = core->GetRoot(Identity::Admin());
    ASSERT_TRUE(root.Ok()) << root.error;
    ASSERT_TRUE(root.value);
    // Looking for a part of the text leaves room for other top-level keys in the root.
    EXPECT_NE(root.value->find(R"("PlayerData":{"u1":{"coin":1}})"), std::string::npos) << *root.value;
    EXPECT_FALSE(core->GetRoot(u1).Ok());
}

}  // namespace
