// Addresses opened by the system's opener program (xdg-open), a process of its own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <fmt/format.h>

#include "App.h"
#include "Log.h"

extern char** environ;

namespace Engine {

void App::SpawnOpener(const std::string& address) {
    ReapChildren();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The opener has no business with our database or sockets.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    std::string program = openerProgram;
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    int result = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result == ENOENT) {
        log.Error(fmt::format("Cannot open \"{}\": the program {} was not found; install xdg-utils.",
                              Printable(address), program));
        return;
    }
    if (result != 0) {
        log.Error(fmt::format("Cannot open \"{}\": starting {} failed: {}.", Printable(address), program,
                              std::strerror(result)));
        return;
    }
    children.push_back(pid);
}

void App::ReapChildren() {
    // Without waiting: an opener that is still running is left to finish on its own.
    std::erase_if(children, [](int pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace Engine
