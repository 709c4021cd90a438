#pragma once
// `mealvillaged serve` as a child process on loopback, for tests of the rest transport: the
// port is the system's choice at the first start and kept across restarts, so clients can
// find the server again after it was stopped, killed or frozen.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

class ServerProcess {
public:
    // `extra`: options of serve after --listen (for example {"--keep-alive", "1"}).
    ServerProcess(std::filesystem::path databaseFile, std::vector<std::string> extra = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // False, with what the server said, when it did not come up.
    bool Start(std::string& said);
    void Kill();    // SIGKILL: no goodbye to anyone
    void Freeze();  // SIGSTOP: connections stay open and silent
    void Thaw();
    bool Running() const { return pid > 0; }

    const std::string& Address() const { return address; }
    const std::filesystem::path& DatabaseFile() const { return databaseFile; }

private:
    std::filesystem::path databaseFile;
    std::vector<std::string> extra;
    std::string address;
    int port = 0;
    pid_t pid = 0;
    int respawns = 0;
};

}  // namespace TestSupport
