// Writes committed together: one transaction for the group, each write judged against what
// the writes before it left, nothing acknowledged or told before the group is on disk.
#include <sqlite3.h>

#include "CoreFixture.h"
#include "FailingDisk.h"
#include "core/ETag.h"
#include "core/SqliteStore.h"

namespace {

using Core::Identity;

// Write prepares one member of a group and Group commits them all. Both use the `core` of that
// moment, so a test that needs its own file has to replace `core` before it builds its writes.
struct GroupCommit : CoreFixture {
    Core::GroupWrite Write(const Identity& who, const std::string& path, const std::string& json,
                           std::optional<std::string> ifMatch = std::nullopt) {
        // Text that is not JSON does not stop the test here: the error comes back later as the
        // result of that one write.
        return Core::GroupWrite{who, core->PrepareSet(path, json), std::move(ifMatch), true};
    }
    std::vector<Core::Result<std::string>> Group(std::vector<Core::GroupWrite> writes) {
        return core->SetGroup(std::move(writes));
    }
    std::string file;
    Identity u1 = Identity::User("u1");
    Identity u2 = Identity::User("u2");
};

TEST_F(GroupCommit, TwoWritersInOneGroupAreBothDurable) {
    file = (TempFolder("db") / "core.sqlite").string();
    // A core on a named file, so that the same database can be opened again below.
    core = Open(Options(file));
    Recorder first;
    Recorder both;
    ASSERT_TRUE(core->Subscribe(Identity::Admin(), "PlayerData/u1", first.Callback()).Ok());
    ASSERT_TRUE(core->Subscribe(Identity::Admin(), "PlayerData", both.Callback()).Ok());

    const auto results =
        Group({Write(u1, "PlayerData/u1", R"({"coin":1})"), Write(u2, "PlayerData/u2", R"({"coin":2})")});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].Ok()) << results[0].error;
    EXPECT_TRUE(results[1].Ok()) << results[1].error;
    // A successful write answers with the ETag of the value it stored.
    EXPECT_EQ(results[0].value, Core::ETagOf(std::string(R"({"coin":1})")));
    // Told once the group is on disk, in the order of its writes.
    EXPECT_EQ(first.values.back(), R"({"coin":1})");
    // The first entry is the empty state at subscription. Then comes one value for each write, so
    // the subscriber sees u1 alone before it sees both, although they were committed together.
    EXPECT_EQ(both.values, (std::vector<std::optional<std::string>>{std::nullopt, R"({"u1":{"coin":1}})",
                                                                    R"({"u1":{"coin":1},"u2":{"coin":2}})"}));

    // The old core is gone before the file is opened again, so the values read below can only come
    // from disk.
    core.reset();
    core = Open(Options(file));
    EXPECT_EQ(AdminGet("PlayerData/u1"), R"({"coin":1})");
    EXPECT_EQ(AdminGet("PlayerData/u2"), R"({"coin":2})");
}

TEST_F(GroupCommit, EachWriteIsJudgedOnWhatTheWritesBeforeItLeft) {
    AdminSet("PlayerData/u1", R"({"coin":1})");
    const std::string seen = Core::ETagOf(AdminGet("PlayerData/u1"));
    // Computed before the write happens, from the text the first write will leave behind.
    const std::string afterFirst = Core::ETagOf(std::string(R"({"coin":2})"));
    // The coin goes from 1 to 2, the next three writes are refused, and the last one still matches
    // the tag of 2 and makes it 4. A refused write therefore neither changes the value nor stops
    // those after it.
    const auto results = Group({
        Write(u1, "PlayerData/u1", R"({"coin":2})", seen),
        Write(u1, "PlayerData/u1", R"({"coin":3})", seen),        // stale: the first changed it
        Write(u2, "PlayerData/u1", R"({"coin":9})"),              // a stranger's write
        Write(u1, "PlayerData/u1", "{bad"),                       // not JSON
        Write(u1, "PlayerData/u1", R"({"coin":4})", afterFirst),  // read after the first
    });
    ASSERT_EQ(results.size(), 5u);
    EXPECT_TRUE(results[0].Ok()) << results[0].error;
    EXPECT_EQ(results[0].value, afterFirst);
    EXPECT_EQ(results[1].error, Core::etagMismatch);
    EXPECT_TRUE(results[2].error.starts_with("permission denied")) << results[2].error;
    EXPECT_NE(results[3].error.find("not valid JSON"), std::string::npos) << results[3].error;
    EXPECT_TRUE(results[4].Ok()) << results[4].error;
    EXPECT_EQ(AdminGet("PlayerData/u1"), R"({"coin":4})");
}

// One way for the storage to fail. `what` names the round in a failure message.
struct StorageFault {
    const char* what;
    bool flush;  // else writes to the WAL fail
    int code;
};

TEST_F(GroupCommit, AFailedCommitIsAnErrorForEveryWriteOfTheGroup) {
    for (const StorageFault fault : {StorageFault{"the WAL cannot be written", false, SQLITE_IOERR_WRITE},
                                     StorageFault{"the disk is full", false, SQLITE_FULL},
                                     StorageFault{"the WAL cannot be flushed", true, SQLITE_IOERR_FSYNC}}) {
        SCOPED_TRACE(fault.what);
        // Has to exist before Open, or the core would use the ordinary file system and no fault
        // would reach it.
        FailingDisk disk;
        // Each fault gets its own folder, named "flush" or after its code, so no round starts from
        // the database of an earlier one.
        file = (TempFolder(fault.flush ? "flush" : std::to_string(fault.code)) / "core.sqlite").string();
        core = Open(Options(file));
        // Stored while the disk still works, so there is a known value to fall back to.
        AdminSet("PlayerData/u1", R"({"coin":1})");
        AdminSet("PlayerData/u2", R"({"coin":1})");
        Recorder recorder;
        ASSERT_TRUE(core->Subscribe(Identity::Admin(), "PlayerData/u1", recorder.Callback()).Ok());

        if (fault.flush)
            disk.FailWalFlushes(fault.code);
        else
            disk.FailWalWrites(fault.code);
        const auto results =
            Group({Write(u1, "PlayerData/u1", R"({"coin":2})"), Write(u2, "PlayerData/u2", R"({"coin":2})")});
        ASSERT_EQ(results.size(), 2u);
        for (const auto& result : results) { EXPECT_TRUE(result.error.starts_with("database error")) << result.error; }
        // The one value is the coin of 1 told at subscription.
        EXPECT_EQ(recorder.values.size(), 1u) << "nobody is told of a write that is not on disk";
        if (fault.flush) {
            Recorder late;
            EXPECT_FALSE(core->Subscribe(Identity::Admin(), "PlayerData/u2", late.Callback()).Ok())
                << "a subscription whose first value cannot be told is refused, not left waiting";
        }
        // The disk works again from here, so the errors expected after a failed flush come from
        // the core's own refusal, not from a new fault.
        disk.Heal();

        if (fault.flush) {
            // What the disk kept is unknown: nothing more is taken until a restart.
            EXPECT_TRUE(
                core->Set(Identity::Admin(), "PlayerData/u1", R"({"coin":3})").error.starts_with("database error"));
            EXPECT_FALSE(core->Get(Identity::Admin(), "PlayerData/u1").Ok());
            // Closed before it is opened again, which stands for the restart. Whether the coin is
            // then 1 or 2 is left unchecked, because either may have survived.
            core.reset();
            core = Open(Options(file));
        } else {
            // After a failed write, unlike a failed flush, the same core goes on serving without a
            // restart.
            EXPECT_EQ(AdminGet("PlayerData/u1"), R"({"coin":1})") << "a failed group stores nothing";
            EXPECT_EQ(AdminGet("PlayerData/u2"), R"({"coin":1})");
        }
        AdminSet("PlayerData/u1", R"({"coin":3})");
        EXPECT_EQ(AdminGet("PlayerData/u1"), R"({"coin":3})");
        // Closes the database while `disk` is still alive, since it goes at the end of this round.
        core.reset();
    }
}

// After a failed flush nothing more may be told: another writer's change that this core
// cannot deliver is a failure to the one who asked it to look, not a success.
TEST_F(GroupCommit, AnotherWritersChangeThatCannotBeToldIsAFailure) {
    FailingDisk disk;
    file = (TempFolder("told") / "core.sqlite").string();
    core = Open(Options(file));
    // A second core on the same file plays the other writer. `core` learns of its changes only by
    // looking, here through NoticeOtherWriters.
    std::unique_ptr<Core::BackendCore> other = Open(Options(file));
    AdminSet("PlayerData/u1", R"({"coin":1})");
    Recorder recorder;
    ASSERT_TRUE(core->Subscribe(Identity::Admin(), "PlayerData/u1", recorder.Callback()).Ok());
    disk.FailWalFlushes(SQLITE_IOERR_FSYNC);
    const auto results = Group({Write(u1, "PlayerData/u1", R"({"coin":2})")});
    ASSERT_FALSE(results.at(0).Ok());
    // Healed so that the other core's write succeeds. What fails afterwards is then due only to
    // the earlier flush failure that `core` remembers.
    disk.Heal();
    ASSERT_TRUE(other->Set(Identity::Admin(), "PlayerData/u1", R"({"coin":5})").Ok());
    EXPECT_FALSE(core->NoticeOtherWriters().Ok());
    EXPECT_EQ(recorder.values.size(), 1u) << "nothing told after the failed flush";
}

// Works on the store directly, without a core, to control which commit is flushed and when.
TEST_F(GroupCommit, ACommitThatWritesNothingIsNotDurableBeforeTheUnflushedOnesBeforeIt) {
    FailingDisk disk;
    file = (TempFolder("readonly") / "store.sqlite").string();
    Core::Result<std::unique_ptr<Core::SqliteStore>> opened = Core::SqliteStore::Open(file);
    ASSERT_TRUE(opened.Ok()) << opened.error;
    Core::SqliteStore& store = *opened.value;
    {
        Core::Transaction schema(store);
        ASSERT_TRUE(store.CreateSchema().Ok());
        ASSERT_TRUE(schema.Commit().Ok());
    }
    {
        // With `true` the commit returns before its flush. It reports success, but the row is not
        // yet known to be on disk.
        Core::Transaction deferred(store, true);
        ASSERT_TRUE(store.Exec("INSERT INTO nodes (path, value) VALUES ('Version', '1')").Ok());
        ASSERT_TRUE(deferred.Commit().Ok());
    }
    const uint64_t written = store.LastCommit();
    // The test means something only if a flush is still owed at this point.
    ASSERT_LT(store.Durable(), written);

    disk.FailWalFlushes(SQLITE_IOERR_FSYNC);
    // This transaction writes nothing itself. What it might have read includes the deferred row,
    // so its commit may not report success while that row could still be lost.
    Core::Transaction reading(store);
    ASSERT_TRUE(reading.Started().Ok());
    EXPECT_FALSE(reading.Commit().Ok()) << "it needs the flush the deferred commit is waiting for";
    // A failed flush must not move the durable mark forward.
    EXPECT_LT(store.Durable(), written);
    disk.Heal();
}

}  // namespace
