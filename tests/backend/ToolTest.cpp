// The admin tool as an operator runs it: one process per command against a database file.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "CoreFixture.h"

namespace {

// The -1 stays when the shell could not be started at all, so a test that expects 0 or 1 fails
// instead of taking "never ran" for an answer.
struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// Inside single quotes the shell takes every character as it stands except the quote itself, so
// each quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The arguments are passed to the shell quoted, so that any byte reaches the tool as given;
// `variables` ("NAME=value") are its environment's additions. No terminal: input is empty.
ToolRun Tool(const std::vector<std::string>& arguments, const std::vector<std::string>& variables = {}) {
    // With no variables, env simply runs the tool. It adds to the inherited environment and does
    // not clear it, so the run that expects a missing password needs MV_REVIEWER_PASSWORD to be
    // unset where the tests run.
    std::string command = "env";
    for (const std::string& variable : variables) command += " " + ShellQuoted(variable);
    command += " '" MV_TOOL "'";
    for (const std::string& argument : arguments) command += " " + ShellQuoted(argument);
    command += " </dev/null 2>&1";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    // The output is read to its end before pclose: closing the pipe while the tool still writes
    // could end it with SIGPIPE and change the exit code. Appending by count keeps zero bytes too.
    std::array<char, 4096> buffer{};
    while (const size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code. A death by signal is turned into the shell's
    // usual number, for example 139 for signal 11, so it can't be mistaken for the tool's own 0 or
    // 1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Each test keeps its state in this one path. Every Tool call is a new process, so whatever a
// later command sees must have reached the file.
struct AdminTool : CoreFixture {
    std::string db;
    void SetUp() override { db = (TempFolder("tool") / "core.sqlite").string(); }
};

TEST_F(AdminTool, AKeyThatIsNotUtf8IsRefusedAndTheParentStaysReadable) {
    ASSERT_EQ(Tool({"--db", db, "set", "A/ok", "1"}).exitCode, 0);
    // The byte 0xCD opens a two-byte UTF-8 sequence, and nothing follows it here, so the key is
    // not valid text.
    const ToolRun bad = Tool({"--db", db, "set", "A/\xcd", "1"});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.output.find("UTF-8"), std::string::npos) << bad.output;
    // The second read shows that the first one left the file readable. The exact output also
    // proves that the refused key was not stored beside "ok".
    for (int read = 0; read < 2; ++read) {
        const ToolRun get = Tool({"--db", db, "get", "A"});
        EXPECT_EQ(get.exitCode, 0) << get.output;
        EXPECT_EQ(get.output, "{\"ok\":1}\n");
    }
}

TEST_F(AdminTool, ADatabaseFileLeftEmptyIsSeededOnItsNextUse) {
    // The temporary stream creates a file of zero bytes and closes it at the end of this
    // statement, before the tool opens it.
    std::ofstream{db};
    const ToolRun get = Tool({"--db", db, "get", "Version"});
    EXPECT_EQ(get.exitCode, 0) << get.output;
    // "null" is what an unseeded database would print for a missing value; the opening quote below
    // shows that a JSON string came back.
    EXPECT_NE(get.output, "null\n");
    EXPECT_EQ(get.output.front(), '"') << get.output;
    const ToolRun house = Tool({"--db", db, "accounts"});
    EXPECT_NE(house.output.find("@"), std::string::npos) << house.output;
}

TEST_F(AdminTool, AccountAddMakesAReviewerWhoseReviewCommandsWorkOnANewDatabase) {
    const std::string password = "MV_REVIEWER_PASSWORD=rita-secret-1";
    // The role picks the variable that holds the password: MV_REVIEWER_PASSWORD here,
    // MV_ADMIN_PASSWORD for an admin and MV_PLAYER_PASSWORD when no role is given.
    const ToolRun noPassword = Tool({"--db", db, "account", "add", "rita@example.com", "--role", "reviewer"});
    EXPECT_EQ(noPassword.exitCode, 1);
    EXPECT_NE(noPassword.output.find("set MV_REVIEWER_PASSWORD"), std::string::npos) << noPassword.output;

    const ToolRun made = Tool({"--db", db, "account", "add", "rita@example.com", "--role", "reviewer"}, {password});
    EXPECT_EQ(made.exitCode, 0) << made.output;
    EXPECT_TRUE(made.output.starts_with("made rita@example.com, a reviewer (id ")) << made.output;
    EXPECT_EQ(made.output.find("rita-secret-1"), std::string::npos) << "the password is never printed";
    EXPECT_NE(Tool({"--db", db, "accounts"}).output.find(" rita@example.com reviewer\n"), std::string::npos);
    const ToolRun review = Tool({"--db", db, "review", "--as", "rita@example.com", "pending"}, {password});
    EXPECT_EQ(review.exitCode, 0) << review.output;

    // The same address in other letter case and with another role: it must be found as the
    // existing account, and the answer names the role that account already has.
    const ToolRun again =
        Tool({"--db", db, "account", "add", "Rita@Example.com", "--role", "admin"}, {"MV_ADMIN_PASSWORD=other-secret"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.output.find("has an account already (reviewer)"), std::string::npos) << again.output;
    const ToolRun admin =
        Tool({"--db", db, "account", "add", "ann@example.com", "--role", "admin"}, {"MV_ADMIN_PASSWORD=ann-secret-1"});
    EXPECT_EQ(admin.exitCode, 0) << admin.output;
    EXPECT_NE(Tool({"--db", db, "accounts"}).output.find(" ann@example.com admin\n"), std::string::npos);
    const ToolRun weak = Tool({"--db", db, "account", "add", "bo@example.com"}, {"MV_PLAYER_PASSWORD=x"});
    EXPECT_EQ(weak.exitCode, 1);
    EXPECT_NE(weak.output.find("at least 6 characters"), std::string::npos) << weak.output;
}

// What `review show` prints of each line, for the submissions of one record.
TEST_F(AdminTool, ReviewShowSaysWhatTheRecordHolds) {
    // A photo as the game files it: the placeholder stops waiting when the photo's entry comes.
    const std::string record = R"({"lunch": {"allSubmissions": [
        {"time": 100, "submissionId": "None", "pending": false},
        {"time": 105, "submissionId": "p105", "imageUrl": "https://x.example/p105.jpg", "pending": true},
        {"time": 200, "submissionId": "None", "pending": true},
        {"time": 90, "submissionId": "p90", "text": "soup", "pending": false}]}})";
    // The number at the end of the path is the place in allSubmissions, not the order in time:
    // p/lunch/3 is the soup note, though its time, 90, is the earliest.
    ASSERT_EQ(Tool({"--db", db, "set", "PlayerQuestData/p", record}).exitCode, 0);
    struct Case {
        const char* index;
        const char* kind;
        const char* pending;
        const char* content;
    };
    // Entries 0 and 2 both have the id "None" and no image; only `pending` tells a finished
    // placeholder from a photo still uploading.
    for (const Case& c : {
             Case{"0", "placeholder of a photo", "no: its photo was filed, or it was answered",
                  "photo       none of its own"},
             Case{"1", "photo", "yes", "photo       \"https://x.example/p105.jpg\""},
             Case{"2", "photo (still uploading)", "yes", "photo       none of its own"},
             Case{"3", "note", "no, answered", "note        \"soup\""},
         }) {
        SCOPED_TRACE(c.index);
        const ToolRun shown = Tool({"--db", db, "review", "show", std::string("p/lunch/") + c.index});
        EXPECT_EQ(shown.exitCode, 0) << shown.output;
        // The newlines on both sides make the whole value match, so "photo" can't pass for "photo
        // (still uploading)". The content line is matched from its start only.
        EXPECT_NE(shown.output.find(std::string("\nkind        ") + c.kind + "\n"), std::string::npos) << shown.output;
        EXPECT_NE(shown.output.find(std::string("\npending     ") + c.pending + "\n"), std::string::npos)
            << shown.output;
        EXPECT_NE(shown.output.find(std::string("\n") + c.content), std::string::npos) << shown.output;
    }
}

}  // namespace
