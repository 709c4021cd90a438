#pragma once
// Runs the mealvillaged binary as its operator would: the server in the background, its log
// in a file, and one-shot admin commands whose output is kept.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct CommandOutput {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

CommandOutput RunCommand(const std::vector<std::string>& arguments);

// Whether the binary at this path has the serve command.
bool Serves(const std::string& binary);

class ServerProcess {
public:
    ServerProcess(std::string binary, std::filesystem::path database, std::filesystem::path log);
    ~ServerProcess();  // kills what is still running
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts serving on a port the system picks; an error with the log's end when it does
    // not come up within the time.
    std::string Start();
    uint16_t Port() const { return port; }
    void Kill(int signal);  // and waits for the end

private:
    std::string binary;
    std::filesystem::path database;
    std::filesystem::path log;
    pid_t pid = -1;
    uint16_t port = 0;
};
