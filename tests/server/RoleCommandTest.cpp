// `mealvillaged role EMAIL ROLE` on a database file, as an operator runs it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "core/BackendCore.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// The command runs through the shell, which splits the arguments at spaces and sends the two
// outputs to files. What std::system returns is a wait status, so the exit code has to be taken
// out of it; -1 means the tool did not exit by itself.
Ran RunTool(const fs::path& work, const TestStorage& storage, const std::string& arguments) {
    const fs::path out = work / "out.txt";
    const fs::path err = work / "err.txt";
    const std::string command = std::string(MV_SERVED_BINARY) + " " + storage.ShellArguments() + " " + arguments +
                                " >" + out.string() + " 2>" + err.string();
    const int status = std::system(command.c_str());
    const auto read = [](const fs::path& file) {
        std::ostringstream text;
        text << std::ifstream(file).rdbuf();
        return text.str();
    };
    return Ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
}

TEST(RoleCommand, GivesAnAccountEachRoleByItsEmail) {
    const fs::path work = fs::temp_directory_path() / ("mv_role_" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const TestStorage storage = NewStorage(work);
    std::string token;
    {
        // This core lives only inside the block and is gone before the tool opens the same storage
        // from its own process.
        Core::CoreOptions options;
        storage.Into(options);
        // The cheapest password hashing keeps the sign-up quick.
        options.passwordCost = Core::PasswordCost::Minimum();
        auto core = Core::BackendCore::Open(options);
        ASSERT_TRUE(core.Ok()) << core.error;
        // Signed up in mixed case, while the commands below use lower case: the lookup must ignore
        // case and the answer must show the address as it was registered.
        auto session = core.value->CreateAccount("Rita@Example.com", "secret-123");
        ASSERT_TRUE(session.Ok()) << session.error;
        token = session.value.idToken;
    }
    // Opens a new core for each look, so the roles are read from what the tool stored, and closes
    // it again before the next run. The token is the one from the sign-up.
    const auto identity = [&] {
        Core::CoreOptions options;
        storage.Into(options);
        auto core = Core::BackendCore::Open(options);
        EXPECT_TRUE(core.Ok()) << core.error;
        return core.value->Authenticate(token).value;
    };
    struct Case {
        const char* role;
        const char* said;
        bool reviewer;
        bool admin;
    };
    // The order matters: each role replaces the one before. After "admin" the reviewer flag must
    // be off again, and "player" at the end clears both.
    for (const Case& c : {Case{"reviewer", "Rita@Example.com is now a reviewer\n", true, false},
                          Case{"admin", "Rita@Example.com is now an admin\n", false, true},
                          Case{"player", "Rita@Example.com is now a player\n", false, false}}) {
        SCOPED_TRACE(c.role);
        const Ran ran = RunTool(work, storage, std::string("role rita@example.com ") + c.role);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.out, c.said);
        const Core::Identity who = identity();
        EXPECT_EQ(who.reviewer, c.reviewer);
        EXPECT_EQ(who.admin, c.admin);
    }
    const Ran unknown = RunTool(work, storage, "role nobody@example.com reviewer");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no account has the e-mail nobody@example.com"), std::string::npos) << unknown.err;
    EXPECT_NE(RunTool(work, storage, "role rita@example.com owner").status, 0) << "only the three roles";
    fs::remove_all(work);
}

}  // namespace
