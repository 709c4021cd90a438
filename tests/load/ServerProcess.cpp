/*
 * Runs a server binary as child processes, with fork and execv and no shell between. RunCommand
 * gathers a short command's output through a pipe and waits for its end, while Start sends the
 * server's output to a log file and polls it for the line that names the port. `pid` links Start,
 * Kill and the destructor: above 0 it is a child not yet reaped, and it returns to -1 once waitpid
 * has reaped it.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The pointers refer into `arguments`, which must stay alive and unchanged until the exec. execv
// needs the closing null.
std::vector<char*> Argv(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

CommandOutput RunCommand(const std::vector<std::string>& givenArguments) {
    std::vector<std::string> arguments = givenArguments;
    std::vector<char*> argv = Argv(arguments);
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close_range(3, ~0U, 0);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent holds a write end, read would not report the end of the output. Reading
    // before waitpid keeps a child that fills the pipe from blocking for good.
    close(fds[1]);
    CommandOutput result;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    // exitCode stays -1 when the fork failed or a signal ended the child; 127 comes from a failed
    // execv.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

bool Serves(const std::string& binary) {
    const CommandOutput help = RunCommand({binary, "--help"});
    return help.exitCode == 0 && help.output.find("\n  serve ") != std::string::npos;
}

ServerProcess::ServerProcess(std::string binary, std::filesystem::path database, std::filesystem::path log)
    : binary(std::move(binary)), database(std::move(database)), log(std::move(log)) {}

ServerProcess::~ServerProcess() {
    if (pid > 0) Kill(SIGKILL);
}

std::string ServerProcess::Start() {
    std::vector<std::string> arguments{binary, "--db", database.string(), "serve", "--listen", "127.0.0.1:0"};
    std::vector<char*> argv = Argv(arguments);
    // Removed before the fork: the poll could otherwise find an earlier run's port before the
    // child truncates the file.
    std::filesystem::remove(log);
    pid = fork();
    if (pid == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        close_range(3, ~0U, 0);  // the test's own sockets stay with the test
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return "cannot start " + binary;
    const std::string marker = "serving on http://127.0.0.1:";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = ReadAll(log);
        const size_t at = text.find(marker);
        // The line must be complete, since a read may catch the port half written, such as 80 of
        // 8080.
        if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
            port = static_cast<uint16_t>(std::stoi(text.substr(at + marker.size())));
            return "";
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // The child is reaped, so its number may go to another process, which Kill() must not
            // signal.
            pid = -1;
            return "the server ended before serving; its log:\n" + text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string text = ReadAll(log);
    Kill(SIGKILL);
    return "the server did not serve within 20 s; its log:\n" + text;
}

void ServerProcess::Kill(int signal) {
    if (pid <= 0) return;
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}
