// The admin tool as an operator runs it: one process per command against a database file.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "CoreFixture.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// The arguments are passed to the shell quoted, so that any byte reaches the tool as given.
ToolRun Tool(const std::vector<std::string>& arguments) {
    std::string command = "'" MV_TOOL "'";
    for (const std::string& argument : arguments) {
        command += " '";
        for (char c : argument) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    command += " 2>&1";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    while (const size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

struct AdminTool : CoreFixture {
    std::string db;
    void SetUp() override { db = (TempFolder("tool") / "core.sqlite").string(); }
};

TEST_F(AdminTool, AKeyThatIsNotUtf8IsRefusedAndTheParentStaysReadable) {
    ASSERT_EQ(Tool({"--db", db, "set", "A/ok", "1"}).exitCode, 0);
    const ToolRun bad = Tool({"--db", db, "set", "A/\xcd", "1"});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.output.find("UTF-8"), std::string::npos) << bad.output;
    for (int read = 0; read < 2; ++read) {
        const ToolRun get = Tool({"--db", db, "get", "A"});
        EXPECT_EQ(get.exitCode, 0) << get.output;
        EXPECT_EQ(get.output, "{\"ok\":1}\n");
    }
}

TEST_F(AdminTool, ADatabaseFileLeftEmptyIsSeededOnItsNextUse) {
    std::ofstream{db};
    const ToolRun get = Tool({"--db", db, "get", "Version"});
    EXPECT_EQ(get.exitCode, 0) << get.output;
    EXPECT_NE(get.output, "null\n");
    EXPECT_EQ(get.output.front(), '"') << get.output;
    const ToolRun house = Tool({"--db", db, "accounts"});
    EXPECT_NE(house.output.find("@"), std::string::npos) << house.output;
}

}  // namespace
