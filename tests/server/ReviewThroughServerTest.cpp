// The reviewer's commands and `role` through a running server: the tool as the operator runs
// it, and in this process where a player's save can land between a reply's read and its write.
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "ServerFixture.h"
#include "tool/OperatorAccess.h"
#include "tool/ReviewCommands.h"

// RunTool copies the child's environment from here, leaving out the MV_ entries.
extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Unique(const std::string& name) {
    static int counter = 0;
    return name + std::to_string(++counter) + "@review.example.com";
}

// The role is set straight in the core, after the sign-up, so the token in the returned account is
// older than the role. A failure is only recorded; the account is returned all the same.
Account WithRole(const std::string& name, const std::string& role) {
    Account account = SignUp(Unique(name));
    EXPECT_TRUE(TestServer::Get().core().SetRole(Core::Identity::Admin(), account.id, role).Ok());
    return account;
}

// The process id in the name keeps test processes running side by side out of each other's files.
// Creating a folder that exists is no error, so each caller may simply ask for it.
fs::path WorkFolder() {
    const fs::path folder = fs::temp_directory_path() / ("mv_review_server_" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder;
}

// A file that cannot be opened reads as empty text, not as a failure.
std::string ReadFile(const fs::path& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// The status stays -1 when the tool could not be started or was ended by a signal, so it cannot be
// mistaken for an exit code.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// The tool as a child process with only the given MV_ variables and no terminal to ask on.
Ran RunTool(const std::vector<std::string>& arguments, const std::vector<std::string>& variables = {}) {
    // Every run writes to the same two files and truncates them first, so runs must follow one
    // another; the texts are copied into the result before the next run replaces them.
    const fs::path out = WorkFolder() / "out.txt";
    const fs::path err = WorkFolder() / "err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions take place in the child, before the tool starts. Input from /dev/null ends at
    // once, so a tool that tries to ask for a password gets no answer instead of waiting for one.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argumentList = {MV_SERVED_BINARY};
    argumentList.insert(argumentList.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of argumentList, so that list must be complete before the
    // first pointer is taken and must stay alive until the spawn. The null at the end marks where
    // the arguments stop.
    std::vector<char*> argv;
    for (std::string& argument : argumentList) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // MV_ variables of the shell that runs the tests are dropped, so a password set there cannot
    // make the "no password" case pass its sign-in. Everything else is handed on.
    std::vector<std::string> environment = variables;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "MV_", 3) != 0) environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    Ran ran;
    // posix_spawn returns an error number instead of setting errno, and takes argv[0] as a path
    // without searching PATH. Waiting for the child comes before the files are read, since until
    // it ends they may be incomplete.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ran.out = ReadFile(out);
    ran.err = ReadFile(err);
    return ran;
}

const std::string password = "secret-123";  // every account of SignUp has it

// Reads from the core as admin, past the server, so a check does not depend on the HTTP side under
// test. A failed read or an absent path gives a null Json.
Json StoredRecord(const std::string& path) {
    Core::Result<std::optional<std::string>> stored = TestServer::Get().core().Get(Core::Identity::Admin(), path);
    EXPECT_TRUE(stored.Ok()) << stored.error;
    return stored.Ok() && stored.value ? Json::parse(*stored.value) : Json();
}

// Saves as the player does, over HTTP with the player's own token. The ASSERT leaves only this
// helper when it fails; the calling test goes on.
void WriteQuestRecord(const Account& player, const Json& record) {
    const HttpResponse written = Put(DbUrl("PlayerQuestData/" + player.id, player.idToken), record.dump());
    ASSERT_EQ(written.status, 200) << written.body;
}

// The id follows from the time: 1700000100 gives "n1700000100". The pending flag is what puts the
// entry in the reviewer's queue.
Json Note(int64_t time, const std::string& text) {
    return Json{{"time", time}, {"submissionId", "n" + std::to_string(time)}, {"text", text}, {"pending", true}};
}

// The line of `review pending` that starts with the reference, empty when none does.
std::string LineOf(const std::string& listing, const std::string& ref) {
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // The tab is part of the match, so that a reference ending in /1 does not find the line of
        // one ending in /10.
        if (line.starts_with(ref + "\t")) return line;
    }
    return "";
}

TEST(ReviewThroughServer, AReviewerListsShowsAndAnswersAcrossPlayers) {
    const Account reviewer = WithRole("reviewer", "reviewer");
    const Account ann = SignUp(Unique("ann"));
    const Account bob = SignUp(Unique("bob"));
    WriteQuestRecord(ann, Json{{"lunch", {{"allSubmissions", Json::array({Note(1700000100, "lentil soup")})}}}});
    // The object's name is the player's id, the time and .jpg; the submissionId below is the same
    // without the ending.
    const std::string photo = bob.id + "1700000200.jpg";
    const std::string objects = TestServer::Get().Base() + "/v0/b/test-bucket/o";
    const HttpResponse uploaded = Post(objects + "?name=" + photo, "\xff\xd8 a photo",
                                       {"Content-Type: image/jpeg", "Authorization: Bearer " + bob.idToken});
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    // The token comes from the upload's answer. The whole address is stored in the meal, and the
    // listing and `show` must print it unchanged.
    const std::string address = objects + "/" + photo + "?token=" + Body(uploaded)["downloadTokens"].get<std::string>();
    const Json photoEntry = {
        {"time", 1700000200}, {"submissionId", bob.id + "1700000200"}, {"imageUrl", address}, {"pending", true}};
    WriteQuestRecord(bob, Json{{"dinner", {{"allSubmissions", Json::array({photoEntry})}}}});

    const std::string base = TestServer::Get().Base();
    // The common options go in front, so {"pending"} becomes --server URL review --as EMAIL
    // pending. The password travels in the environment and not among the arguments.
    const auto review = [&](std::vector<std::string> command) {
        command.insert(command.begin(), {"--server", base, "review", "--as", reviewer.email});
        return RunTool(command, {"MV_REVIEWER_PASSWORD=" + password});
    };

    const Ran pending = review({"pending"});
    ASSERT_EQ(pending.status, 0) << pending.err;
    // The columns are reference, time, player, quest, kind and content, split by tabs. 1700000000
    // is 22:13:20 UTC on 2023-11-14, so the note 100 seconds later shows 22:15:00 and the photo
    // 200 seconds later 22:16:40.
    EXPECT_EQ(LineOf(pending.out, ann.id + "/lunch/0"),
              ann.id + "/lunch/0\t2023-11-14T22:15:00Z\t" + ann.id + "\tlunch\tnote\t\"lentil soup\"");
    EXPECT_EQ(LineOf(pending.out, bob.id + "/dinner/0"),
              bob.id + "/dinner/0\t2023-11-14T22:16:40Z\t" + bob.id + "\tdinner\tphoto\t" + address)
        << "over the network a photo is its download address";

    const Ran shown = review({"show", bob.id + "/dinner/0"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("photo       " + address + "\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("pending     yes\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("a reply     gives nothing (the meal's gifts; --gift gives others)\n"), std::string::npos)
        << "this database has no quest constants" << shown.out;

    // The gift is named here because the database has no quest constants to take one from, as the
    // `show` output above says.
    const Ran replied = review({"reply", ann.id + "/lunch/0", "Lovely soup!", "--gift", "coin:3"});
    ASSERT_EQ(replied.status, 0) << replied.err;
    EXPECT_EQ(replied.out, "answered " + ann.id + "/lunch/0: \"Lovely soup!\"; the player gets 3 coins\n");
    const Json lunch = StoredRecord("PlayerQuestData/" + ann.id)["lunch"];
    EXPECT_FALSE(lunch["allSubmissions"][0]["pending"].get<bool>());
    ASSERT_EQ(lunch["unseenReplies"].size(), 1u) << lunch.dump();
    EXPECT_EQ(lunch["unseenReplies"][0]["text"], "Lovely soup!");
    EXPECT_EQ(lunch["unseenReplies"][0]["gift"],
              Json::parse(R"([{"type":"coin","amount":3},{"type":"energy","amount":0}])"))
        << "a kind not named gives none";
    EXPECT_EQ(LineOf(review({"pending"}).out, ann.id + "/lunch/0"), "") << "answered meals leave the queue";

    Core::Result<std::vector<Core::Event>> events =
        TestServer::Get().core().Events(Core::Identity::Admin(), "review_reply");
    ASSERT_TRUE(events.Ok()) << events.error;
    // The server is shared with other tests, whose replies are logged under the same event name,
    // so the entry is looked up by player instead of taking the first or last one.
    const auto logged = std::find_if(events.value.begin(), events.value.end(), [&](const Core::Event& event) {
        return Json::parse(event.params).value("playerId", "") == ann.id;
    });
    ASSERT_NE(logged, events.value.end());
    EXPECT_EQ(logged->userId, reviewer.id) << "the turnaround counts the reviewer's reply";
    // The time sent is that of the meal, 1700000100, not that of the reply.
    EXPECT_EQ(Json::parse(logged->params)["sent"], 1700000100);
}

// Hands every call on, but makes the player save once after the reply's first read.
class PlayerSavesMeanwhile : public Tool::OperatorAccess {
public:
    // The wrapped access is held by reference and must outlive this object.
    PlayerSavesMeanwhile(Tool::OperatorAccess& inner, std::function<void()> save)
        : inner(inner), save(std::move(save)) {}
    // Counts the runs of the change function, not the calls of Update: one Update that is refused
    // and tried again makes it 2.
    int changes = 0;

    Core::Result<std::optional<std::string>> Get(const std::string& path) override { return inner.Get(path); }
    Core::Status Set(const std::string& path, const std::string& json) override { return inner.Set(path, json); }
    Core::Result<std::string> Update(const std::string& path, const Change& change) override {
        // By the time this lambda runs the inner access has read the record and has not yet
        // written it. Saving here makes the text in json stale, so the first write must be
        // refused. The second run gets the record as the player saved it, and the counter keeps it
        // from saving again.
        return inner.Update(path, [&](const std::optional<std::string>& json) {
            if (changes++ == 0) save();
            return change(json);
        });
    }
    Core::Result<std::string> PendingReviews(const std::string& after, int64_t limit) override {
        return inner.PendingReviews(after, limit);
    }
    Core::Result<std::vector<Core::UserInfo>> Accounts() override { return inner.Accounts(); }
    Core::Status SetRole(const std::string& id, const std::string& role) override { return inner.SetRole(id, role); }
    Core::Result<std::vector<Core::Event>> Events(const std::optional<std::string>& name) override {
        return inner.Events(name);
    }
    Core::Status LogEvent(const std::string& name, double value, const std::string& params) override {
        return inner.LogEvent(name, value, params);
    }
    Core::Result<Tool::Operator> Me() override { return inner.Me(); }
    Tool::PhotoLook Photo(const Tool::ObjectAddress& object, bool read) override { return inner.Photo(object, read); }
    std::string Invocation() const override { return inner.Invocation(); }

private:
    Tool::OperatorAccess& inner;
    std::function<void()> save;
};

TEST(ReviewThroughServer, AReplyKeepsWhatThePlayerSavedBetweenItsReadAndItsWrite) {
    const Account reviewer = WithRole("racer", "reviewer");
    const Account player = SignUp(Unique("saver"));
    const Json before = {{"lunch", {{"allSubmissions", Json::array({Note(1700000300, "bean stew")})}}}};
    WriteQuestRecord(player, before);
    // The player's save adds a dinner and leaves the lunch unanswered. Were the stale reply
    // written over it, the dinner would be lost; were the save to land on top of the reply, the
    // answer would be. The final checks look for both.
    Json saved = before;
    saved["dinner"]["allSubmissions"] = Json::array({Note(1700000400, "grilled fish")});

    const fs::path tokenFile = WorkFolder() / "reviewer.token";
    // The stream is a temporary, closed at the end of this statement, so the token is in the file
    // before ServerAccess is given its path.
    std::ofstream(tokenFile) << reviewer.idToken << "\n";
    auto access = Tool::ServerAccess(TestServer::Get().Base(), Tool::ServerSignIn{tokenFile.string(), "", ""});
    ASSERT_TRUE(access.Ok()) << access.error;
    PlayerSavesMeanwhile racing(*access.value, [&] { WriteQuestRecord(player, saved); });

    CLI::App app;
    Tool::ReviewCommands commands;
    Tool::AddReviewCommands(app, commands);
    const std::string ref = player.id + "/lunch/0";
    // The array points into ref, which must live through the parse, and the 5 below must equal its
    // number of entries. Parsing fills commands, which RunReviewCommands then carries out through
    // the racing access.
    const char* argv[] = {"mealvillaged", "review", "reply", ref.c_str(), "Hearty!"};
    app.parse(5, argv);
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(Tool::RunReviewCommands(racing, commands, out, errors), 0) << errors.str();
    EXPECT_EQ(racing.changes, 2) << "the stale write is refused and the reply made again on the saved record";

    const Json stored = StoredRecord("PlayerQuestData/" + player.id);
    EXPECT_EQ(stored["dinner"], saved["dinner"]) << "the player's save is kept";
    EXPECT_FALSE(stored["lunch"]["allSubmissions"][0]["pending"].get<bool>());
    EXPECT_EQ(stored["lunch"]["unseenReplies"][0]["text"], "Hearty!");
}

TEST(ReviewThroughServer, RoleThroughTheServerMakesAnAccountAReviewer) {
    const Account admin = WithRole("admin", "admin");
    const Account rita = SignUp(Unique("rita"));
    const Ran ran = RunTool({"--server", TestServer::Get().Base(), "role", rita.email, "reviewer"},
                            {"MV_ADMIN_EMAIL=" + admin.email, "MV_ADMIN_PASSWORD=" + password});
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, rita.email + " is now a reviewer\n");
    // The token dates from the sign-up, so this also shows that a new role holds for a token
    // already issued.
    Core::Result<Core::Identity> who = TestServer::Get().core().Authenticate(rita.idToken);
    ASSERT_TRUE(who.Ok()) << who.error;
    EXPECT_TRUE(who.value.reviewer);
}

// An address where nothing listens.
std::string DeadAddress() {
    // Binding to port 0 lets the system pick a free port, and getsockname tells which. The socket
    // never listens and is closed again, so a connection to that port is refused.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// One refused run of the tool. The last field need only occur somewhere in the error output, so
// text around it may change freely.
struct RefusedCase {
    const char* why;
    std::string server;
    std::vector<std::string> arguments;  // after --server URL
    std::vector<std::string> variables;
    std::string said;
};

TEST(ReviewThroughServer, RefusalsSayWhatIsWrongAndExitWithOne) {
    const Account reviewer = WithRole("checker", "reviewer");
    const Account player = SignUp(Unique("player"));
    const std::string base = TestServer::Get().Base();
    const fs::path badToken = WorkFolder() / "bad.token";
    std::ofstream(badToken) << "not-a-token\n";
    const std::string dead = DeadAddress();
    // Each element spells out its type, because the loop can only deduce a list from braces whose
    // elements have one.
    for (const RefusedCase& c : {
             RefusedCase{"a server that is not running",
                         dead,
                         {"review", "--as", reviewer.email, "pending"},
                         {"MV_REVIEWER_PASSWORD=" + password},
                         "cannot reach the server at " + dead},
             RefusedCase{"a wrong password",
                         base,
                         {"review", "--as", reviewer.email, "pending"},
                         {"MV_REVIEWER_PASSWORD=wrong-password"},
                         "cannot sign in as " + reviewer.email + ": the e-mail or the password is wrong"},
             RefusedCase{"no password",
                         base,
                         {"review", "--as", reviewer.email, "pending"},
                         {},
                         "set MV_REVIEWER_PASSWORD to the password of " + reviewer.email},
             RefusedCase{"a player reviewing",
                         base,
                         {"review", "--as", player.email, "pending"},
                         {"MV_REVIEWER_PASSWORD=" + password},
                         player.email + " is not a reviewer; the operator makes it one with: mealvillaged --server " +
                             base + " role " + player.email + " reviewer"},
             RefusedCase{"a reviewer giving roles",
                         base,
                         {"role", player.email, "reviewer"},
                         {"MV_ADMIN_EMAIL=" + reviewer.email, "MV_ADMIN_PASSWORD=" + password},
                         "permission denied: only an admin's account does that"},
             RefusedCase{"a token the server does not know",
                         base,
                         {"--token-file", badToken.string(), "review", "pending"},
                         {},
                         "the server refused the credential (Auth token is invalid); sign in again"},
         }) {
        SCOPED_TRACE(c.why);
        // The server's address goes first and the case's arguments after it, which lets a case add
        // another option ahead of the command, as the one with --token-file does.
        std::vector<std::string> arguments = {"--server", c.server};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Ran ran = RunTool(arguments, c.variables);
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.err.find(c.said), std::string::npos) << ran.err;
    }
}

}  // namespace
