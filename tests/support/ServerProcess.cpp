/*
 * Runs the server binary as a child process and learns from its log when it is ready. Start spawns
 * it, then polls the log for the line that announces the address, and keeps the port found there
 * for later starts. A pid above 0 means there is a child to signal and reap; Kill and the failure
 * paths of Start put it back to 0. The destructor kills whatever still runs.
 */
#include "support/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

extern char** environ;

namespace TestSupport {

ServerProcess::ServerProcess(std::filesystem::path databaseFile, std::vector<std::string> extra)
    : databaseFile(std::move(databaseFile)), extra(std::move(extra)) {}

ServerProcess::~ServerProcess() { Kill(); }

// A second call while the child runs, frozen or not, changes nothing and leaves `said` untouched.
bool ServerProcess::Start(std::string& said) {
    if (pid > 0) return true;
    std::vector<std::string> arguments = {MV_SERVED_BINARY, "--db",     databaseFile.string(),
                                          "serve",          "--listen", "127.0.0.1:" + std::to_string(port)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // Its output goes to a file beside the database, so that it never blocks on a full pipe.
    const std::filesystem::path log = databaseFile.string() + ".log";
    std::error_code sized;
    // The log is appended to across starts, so reading begins at its present end. Otherwise the
    // announcement of an earlier run would be taken for this one.
    const auto offset = std::filesystem::exists(log) ? std::filesystem::file_size(log, sized) : 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 is standard error, so the announcement is looked for in what the server writes
    // there.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // posix_spawn needs a null pointer at the end. The other pointers lead into `arguments`, which
    // must not change before the spawn.
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        pid = 0;
        said = "cannot start " + arguments[0];
        return false;
    }
    const std::regex serving("serving on (http://127\\.0\\.0\\.1:([0-9]+))");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream in(log, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::ostringstream text;
        text << in.rdbuf();
        said = text.str();
        std::smatch found;
        // Group 1 is the whole address for clients, group 2 only the port digits.
        if (std::regex_search(said, found, serving)) {
            address = found[1].str();
            port = std::stoi(found[2].str());
            respawns = 0;
            return true;
        }
        int status = 0;
        // With WNOHANG this returns 0 while the child lives, and its pid once it has exited and
        // been reaped.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // A restart on the same port may find it still taken for a moment.
            pid = 0;
            // With port 0 the system chooses, so an early exit is no port clash and fails at once.
            // With a known port up to 100 retries follow, 100 ms apart; a successful start resets
            // the count.
            if (port == 0 || ++respawns > 100) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return Start(said);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Kill();
    return false;
}

void ServerProcess::Kill() {
    if (pid <= 0) return;
    kill(pid, SIGCONT);
    kill(pid, SIGKILL);
    int status = 0;
    // Waits until the child is gone and reaps it, so that no zombie is left when the pid is
    // forgotten.
    waitpid(pid, &status, 0);
    pid = 0;
}

void ServerProcess::Freeze() {
    if (pid > 0) kill(pid, SIGSTOP);
}

void ServerProcess::Thaw() {
    if (pid > 0) kill(pid, SIGCONT);
}

}  // namespace TestSupport
