// `mealvillaged migrate`: a SQLite database moved into PostgreSQL, as an operator runs it.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "InstancesFixture.h"

namespace {

namespace fs = std::filesystem;

const Core::Identity admin = Core::Identity::Admin();

// What one run of the command left: its exit code, or -1 if it did not exit normally, and its two
// output streams.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Adds a scratch folder to the database fixture, for the SQLite file, its bucket and the captured
// output.
struct Migrate : InstancesFixture {
    fs::path work;

    void SetUp() override {
        InstancesFixture::SetUp();
        // A skip in the base SetUp returns from that function only, so it has to be checked here.
        // `work` then stays empty, which tells TearDown that there is no folder to remove.
        if (IsSkipped()) return;
        work = fs::temp_directory_path() / ("mv_migrate_" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override {
        InstancesFixture::TearDown();
        if (!work.empty()) fs::remove_all(work);
    }

    // Runs `migrate` through the shell and waits for it to end. Output goes to files in `work`,
    // overwritten by each run, and is read back whole.
    Ran Run(const std::string& arguments) {
        const std::string command = std::string(MV_SERVED_BINARY) + " migrate " + arguments + " >" +
                                    (work / "out").string() + " 2>" + (work / "err").string();
        const int status = std::system(command.c_str());
        const auto read = [](const fs::path& file) {
            std::ostringstream text;
            text << std::ifstream(file).rdbuf();
            return text.str();
        };
        // std::system returns a wait status, not the exit code itself, so the code has to be
        // unpacked. A command ended by a signal has none and gives -1.
        return Ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(work / "out"), read(work / "err")};
    }
    // Single quotes keep the shell from splitting or interpreting a path or a database URL. The
    // text must not contain a single quote itself.
    std::string Quoted(const std::string& text) { return "'" + text + "'"; }
};

TEST_F(Migrate, MovesEveryRecordAccountAndFile) {
    const std::string file = (work / "game.sqlite").string();
    // The byte 0xff never occurs in valid UTF-8, so the photo survives only if it is carried as
    // binary data.
    const std::string photo(150000, '\xff');
    std::string playerId;
    std::string photoAddress;
    std::string token;
    std::string renewedIdToken;
    {
        // The old database is filled in a block of its own, so that its core is destroyed before
        // the command reads the file.
        Core::CoreOptions options;
        options.databaseFile = file;
        options.bucketFolder = file + ".files";
        options.passwordCost = Core::PasswordCost::Minimum();
        options.seedJson = R"({"database": {"Version": "1.0", "QuestConstants": {"default_id": {"week": 3}}}})";
        Core::Result<std::unique_ptr<Core::BackendCore>> old = Core::BackendCore::Open(options);
        ASSERT_TRUE(old.Ok()) << old.error;
        Core::BackendCore& core = *old.value;
        // The address is given in mixed case and signed in with in lower case after the move.
        Core::Result<Core::Session> player = core.CreateAccount("Farmer@Example.com", "secret-123");
        ASSERT_TRUE(player.Ok()) << player.error;
        playerId = player.value.user.id;
        const Core::Identity who = Core::Identity::User(playerId);
        ASSERT_TRUE(core.CreateAccount("reviewer@example.com", "other-secret").Ok());
        ASSERT_TRUE(core.Set(who, "PlayerData/" + playerId, R"({"coin": 12.5, "playerName": "Zoë 🌽\tfarm"})").Ok());
        ASSERT_TRUE(core.Set(who, "PlayerQuestData/" + playerId, R"({"quests": [{"pending": true}]})").Ok());
        Core::Result<std::string> uploaded = core.Upload(who, playerId + "1.jpg", photo);
        ASSERT_TRUE(uploaded.Ok()) << uploaded.error;
        photoAddress = uploaded.value;
        // 0.1 has no exact binary form, so passing through a narrower float would change it and
        // fail the equality check below.
        ASSERT_TRUE(core.LogEvent(who, "spin_event", 0.1, R"({"n": 1})").Ok());
        Core::Result<std::string> push = core.RegisterInstallation(who, "phone");
        ASSERT_TRUE(push.Ok());
        token = push.value;
        // Nobody is watching this token, so the message is still waiting when the database is
        // moved; the watcher at the end must receive it.
        ASSERT_TRUE(core.QueuePushMessage(admin, token, R"({"hello": 1})").Ok());
        ASSERT_TRUE(core.SendEmailVerification(who, "https://example.com/verify?code=").Ok());
        // This id token comes from a refresh and not from the sign-up, so it checks that tokens
        // issued later are moved too.
        Core::Result<Core::Session> renewed = core.Refresh(player.value.refreshToken);
        ASSERT_TRUE(renewed.Ok()) << renewed.error;
        renewedIdToken = renewed.value.idToken;
    }

    // No --files is given: the bucket folder, named after the database file with ".files" added,
    // has to be found without it.
    const Ran ran = Run("--from " + Quoted(file) + " --to " + Quoted(database->Url()));
    ASSERT_EQ(ran.status, 0) << ran.err << ran.out;
    for (const char* line : {"accounts", "nodes", "files", "events", "push_messages", "outbox", "file objects"}) {
        EXPECT_NE(ran.out.find(line), std::string::npos) << line << " in\n" << ran.out;
    }
    EXPECT_EQ(ran.out.find("DIFFERENT"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("moved "), std::string::npos) << ran.out;

    // From here on, a new core opened on the PostgreSQL database has to answer for everything
    // stored above.
    Core::CoreOptions options = Options("after");
    Core::Result<std::unique_ptr<Core::BackendCore>> moved = Core::BackendCore::Open(options);
    ASSERT_TRUE(moved.Ok()) << moved.error;
    Core::BackendCore& core = *moved.value;
    Core::Result<Core::Session> signedIn = core.SignIn("farmer@example.com", "secret-123");
    ASSERT_TRUE(signedIn.Ok()) << "the password hash came along: " << signedIn.error;
    EXPECT_EQ(signedIn.value.user.id, playerId);
    EXPECT_FALSE(core.SignIn("farmer@example.com", "wrong-one").Ok());
    EXPECT_TRUE(core.Authenticate(renewedIdToken).Ok()) << "an id token given by a refresh came along";
    EXPECT_GT(core.DetailsOf(Core::Identity::User(playerId)).value.times.lastLogin, 0)
        << "the account's times came along";
    EXPECT_EQ(core.ListAccounts(admin).value.size(), 2u);
    // Both sides are parsed, so key order and spacing do not matter, only the values.
    EXPECT_EQ(Json::parse(core.Get(admin, "PlayerData/" + playerId).value.value()),
              Json::parse(R"({"coin": 12.5, "playerName": "Zoë 🌽\tfarm"})"));
    EXPECT_EQ(core.Get(admin, "QuestConstants/default_id/week").value, std::optional<std::string>("3"));
    // Only the presence of a value is checked here, not that it is true.
    EXPECT_TRUE(core.Get(admin, "PlayerQuestData/" + playerId + "/quests/0/pending").value);
    // The download token is whatever follows "token=" in the address; the 6 skips those
    // characters.
    const std::string photoToken = photoAddress.substr(photoAddress.find("token=") + 6);
    Core::Result<std::string> bytes = core.Download(playerId + "1.jpg", photoToken);
    ASSERT_TRUE(bytes.Ok()) << bytes.error;
    EXPECT_EQ(bytes.value, photo);
    Core::Result<std::vector<Core::Event>> events = core.Events(admin, std::nullopt);
    ASSERT_EQ(events.value.size(), 1u);
    EXPECT_EQ(events.value[0].value, 0.1) << "at full precision";
    EXPECT_EQ(core.Outbox(admin).value.size(), 1u);
    std::vector<std::string> pushed;
    ASSERT_TRUE(core.WatchPush(Core::Identity::User(playerId), token,
                               [&](const std::optional<std::string>& m) { pushed.push_back(m.value_or("")); })
                    .Ok());
    // The message was queued as {"hello": 1} and is expected without the space, in compact form.
    // It must have arrived by the time WatchPush returns, since nothing waits in between.
    EXPECT_EQ(pushed, (std::vector<std::string>{R"({"hello":1})"}));
    // New ids continue after the moved ones.
    ASSERT_TRUE(core.LogEvent(Core::Identity::User(playerId), "spin_event", 1, "{}").Ok());
    events = core.Events(admin, std::nullopt);
    ASSERT_EQ(events.value.size(), 2u);
    // If numbering restarted after the move, the new event would clash with the moved one or get
    // an id no higher than it.
    EXPECT_GT(events.value[1].id, events.value[0].id);
    // A subscriber of a moved record hears of writes again.
    std::vector<std::optional<std::string>> seen;
    ASSERT_TRUE(core.Subscribe(admin, "Version", [&](const std::optional<std::string>& v) { seen.push_back(v); }).Ok());
    // The subscription reports the current value straight away, as JSON text, which is why the
    // string 1.0 arrives with its quotes.
    EXPECT_EQ(seen.back(), std::optional<std::string>("\"1.0\""));
}

TEST_F(Migrate, RefusesWhatWouldLoseOrMixData) {
    const std::string file = (work / "game.sqlite").string();
    {
        Core::CoreOptions options;
        options.databaseFile = file;
        options.bucketFolder = file + ".files";
        options.passwordCost = Core::PasswordCost::Minimum();
        Core::Result<std::unique_ptr<Core::BackendCore>> old = Core::BackendCore::Open(options);
        ASSERT_TRUE(old.Ok()) << old.error;
        // One account with one uploaded file is enough: the file gives the "files elsewhere" case
        // a record whose content cannot be found.
        Core::Result<Core::Session> player = old.value->CreateAccount("one@example.com", "secret-123");
        ASSERT_TRUE(player.Ok());
        ASSERT_TRUE(
            old.value->Upload(Core::Identity::User(player.value.user.id), player.value.user.id + ".jpg", "x").Ok());
    }
    struct Case {
        const char* name;
        std::string arguments;
        const char* said;
    };
    // All runs share this target, so anything left by a refused run would show in the table check
    // and could block the successful move after it.
    const std::string to = " --to " + Quoted(database->Url());
    // The first case names a database file that does not exist. The second names an existing
    // folder, but the upload lies in game.sqlite.files below it and not directly in it.
    for (const Case& c :
         {Case{"no such file", "--from " + Quoted((work / "none.sqlite").string()) + to, "no database file"},
          Case{"files elsewhere", "--from " + Quoted(file) + " --files " + Quoted(work.string()) + to,
               "have no file in"}}) {
        SCOPED_TRACE(c.name);
        const Ran ran = Run(c.arguments);
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.err.find(c.said), std::string::npos) << ran.err;
    }
    // Looking for the table, and not for rows, shows that not even the schema was created.
    EXPECT_TRUE(database->Query("SELECT 1 FROM pg_tables WHERE tablename = 'accounts'").empty())
        << "a failed move leaves nothing behind";
    // The same source and target now succeed, so the earlier refusals came from the arguments
    // alone. The repeat after it must be refused, because the target now holds the moved account.
    ASSERT_EQ(Run("--from " + Quoted(file) + to).status, 0);
    const Ran again = Run("--from " + Quoted(file) + to);
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("holds data already"), std::string::npos) << again.err;
}

}  // namespace
