#pragma once
// A server of its own over the tests' core, serving folders a test writes into a fresh work
// folder: the console's files or the game's web build.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "ServerFixture.h"

struct StaticFolderServer {
    std::filesystem::path work;
    std::unique_ptr<Server::Server> server;

    explicit StaticFolderServer(const std::string& name)
        : work(std::filesystem::temp_directory_path() / ("mv_" + name + "_" + std::to_string(getpid()))) {
        std::filesystem::remove_all(work);
    }
    ~StaticFolderServer() {
        server.reset();
        std::filesystem::remove_all(work);
    }

    void Write(const std::filesystem::path& relative, const std::string& text) const {
        const std::filesystem::path file = work / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // Starts it with the tests' options as `configure` leaves them.
    void Start(const std::function<void(Server::ServerOptions&)>& configure) {
        Server::ServerOptions options = TestServer::Options();
        configure(options);
        Core::Result<std::unique_ptr<Server::Server>> listening = Server::Server::Listen(options);
        ASSERT_TRUE(listening.Ok()) << listening.error;
        server = std::move(listening.value);
        ASSERT_TRUE(server->Run(TestServer::Get().core()).Ok());
    }
};
