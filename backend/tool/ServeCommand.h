#pragma once
// `mealvillaged serve`: the backend core served over HTTP until SIGINT or SIGTERM.
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "core/BackendCore.h"

namespace Tool {

// The console beside the installed program (share/mealvillage/console), or the checkout's
// backend/console for a program run from its build folder; empty when there is neither.
std::string DefaultConsoleFolder();
// The game's web build beside the installed program (share/mealvillage/web), or the checkout's
// build/web/play for a program run from its build folder; empty when there is neither.
std::string DefaultWebFolder();

struct ServeArguments {
    std::string listen = "127.0.0.1:8080";
    std::string tlsCert;
    std::string tlsKey;
    bool insecure = false;
    bool keepDeletedPlayers = false;
    std::string publicUrl;
    std::string postgresUrl;  // set: everything in this PostgreSQL database, shared with other servers
    std::string filesFolder;  // empty: <db>.files
    std::string bucket;       // empty: MyStorageBucket of the settings
    std::string socialKeyFile;
    std::string consoleFolder = DefaultConsoleFolder();  // empty: no console
    std::string webFolder = DefaultWebFolder();          // empty: no game at /play/
    std::vector<std::string> allowOrigins;               // browser pages of these origins may call the server
    int keepAliveSeconds = 20;  // below the 30 s after which clients take a silent stream for dead
    int64_t sessionSeconds = 3600;
    size_t maxConnections = 1024;
    size_t maxStreams = 1000;
    int ioThreads = 0;  // 0: by the CPUs the server may run on
};

CLI::App* AddServeCommand(CLI::App& app, ServeArguments& arguments);

// `options` is the core's, as the other commands would open it (seed included).
int RunServe(const ServeArguments& arguments, const std::string& settingsFile, Core::CoreOptions options);

}  // namespace Tool
