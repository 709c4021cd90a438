// `mealvillaged serve` as an operator runs it: a child process, stopped by a signal.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "ServerFixture.h"

// posix_spawn takes the environment as an argument instead of passing it on by itself, so Spawn
// hands the child this one.
extern char** environ;

namespace {

// Plain data without a destructor: the test that spawned the child waits for `pid` through
// ExitStatus and closes `output` itself.
struct Child {
    pid_t pid = 0;
    int output = -1;   // its standard error
    std::string seen;  // what it said so far
};

Child Spawn(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    // posix_spawn wants mutable pointers. They borrow from `arguments`, which outlives the call.
    // The first one is the program's path, and PATH is not searched for it.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    Child child;
    EXPECT_EQ(posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, only the child's side keeps the pipe open,
    // so read returns 0 once the child has ended. Left open, it would make ReadUntil block forever
    // on a child that exits without the expected line.
    close(pipeEnds[1]);
    child.output = pipeEnds[0];
    return child;
}

// Reads the child's standard error until `pattern` shows up or it ends.
std::string ReadUntil(Child& child, const std::regex& pattern, std::smatch* match = nullptr) {
    std::string& seen = child.seen;
    char buffer[512];
    while (true) {
        std::smatch found;
        // Searching the whole of `seen` each time finds a line that arrived split over two reads.
        // The match holds iterators into `child.seen`, so its text must be copied out before a
        // later call appends more.
        if (std::regex_search(seen, found, pattern)) {
            if (match) *match = found;
            return seen;
        }
        const ssize_t n = read(child.output, buffer, sizeof buffer);
        if (n <= 0) return seen;
        seen.append(buffer, static_cast<size_t>(n));
    }
}

// The storage options go before the `serve` subcommand and `--listen` after it.
std::vector<std::string> ServeCommand(const TestStorage& storage, const std::string& listen) {
    std::vector<std::string> command{MV_SERVED_BINARY};
    for (const std::string& argument : storage.Arguments()) command.push_back(argument);
    for (const std::string& argument : {std::string("serve"), std::string("--listen"), listen})
        command.push_back(argument);
    return command;
}

int ExitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, so dying of the SIGTERM itself does not pass for a clean
    // exit with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServeCommand, ServesUntilSigterm) {
    const auto folder = std::filesystem::temp_directory_path() / ("mv_serve_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const TestStorage storage = NewStorage(folder);
    Child child = Spawn(ServeCommand(storage, "127.0.0.1:0"));
    std::smatch address;
    const std::string said = ReadUntil(child, std::regex("serving on (http://127\\.0\\.0\\.1:[0-9]+)"), &address);
    ASSERT_FALSE(address.empty()) << said;
    const std::string base = address[1].str();

    EXPECT_EQ(Get(base + "/Version.json").status, 200);
    const HttpResponse created =
        Post(base + "/v1/accounts:signUp", R"({"email":"op@example.com","password":"secret-123"})");
    EXPECT_EQ(created.status, 200) << created.body;
    // The stream is left open across the signal, to show that a connected listener does not keep
    // the server from stopping.
    EventStreamReader stream(base + "/Version.json");
    ASSERT_TRUE(stream.NextNamed("put"));

    kill(child.pid, SIGTERM);
    EXPECT_TRUE(stream.WaitEnded()) << "streams end at a stop";
    EXPECT_EQ(ExitStatus(child.pid), 0);
    ReadUntil(child, std::regex("stopped"));
    close(child.output);
    // The child has exited by now, so this process opens the same storage after it. Signing in
    // with the account made over HTTP shows that it was stored.
    Core::CoreOptions options;
    storage.Into(options);
    Core::Result<std::unique_ptr<Core::BackendCore>> reopened = Core::BackendCore::Open(options);
    ASSERT_TRUE(reopened.Ok()) << reopened.error;
    EXPECT_TRUE(reopened.value->SignIn("op@example.com", "secret-123").Ok()) << "the database stays";
}

TEST(ServeCommand, RefusesPlainHttpOffLoopback) {
    const auto folder = std::filesystem::temp_directory_path() / ("mv_refused_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const TestStorage storage = NewStorage(folder);
    // Port 0 on the wildcard address is not loopback, so the child has to end without a signal.
    Child child = Spawn(ServeCommand(storage, "0.0.0.0:0"));
    const std::string said = ReadUntil(child, std::regex("refusing plain HTTP"));
    EXPECT_EQ(ExitStatus(child.pid), 1);
    EXPECT_NE(said.find("--tls-cert"), std::string::npos) << said;
    close(child.output);
}

}  // namespace
