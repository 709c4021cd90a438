/*
 * Runs the backend as an HTTP server, from the command line options down to an orderly stop.
 * Parsing fills a ServeArguments, whose folder defaults come from the two lookups here; RunServe
 * then turns it into the server's options and completes the core options its caller prepared. The
 * order there matters: the server listens first, since the core needs its download address, then
 * the stop signals are blocked, then the core opens, and only then does the server run on it. The
 * main thread waits for a signal and stops the server while the core still exists. A failure on
 * the way prints one line and becomes exit status 1.
 */
#include "tool/ServeCommand.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/DataFolder.h"

#include "server/Cors.h"
#include "server/ListenAddress.h"
#include "server/Server.h"
#include "tool/Settings.h"

namespace Tool {

// The installed folder wins over a checkout. The checkout's backend folder counts only if it
// really holds a console directory, so finding backend alone still gives the empty string.
std::string DefaultConsoleFolder() {
    if (const Common::DataFolderLookup installed = Common::FindDataFolder("console"); installed.Found()) {
        return installed.folder.string();
    }
    if (const Common::DataFolderLookup backend = Common::FindDataFolder("backend");
        backend.Found() && std::filesystem::is_directory(backend.folder / "console")) {
        return (backend.folder / "console").string();
    }
    return "";
}

// Same order as for the console, but a checkout must have the built index.html: a build folder
// without a web build gives the empty string, not a path with nothing to serve.
std::string DefaultWebFolder() {
    if (const Common::DataFolderLookup installed = Common::FindDataFolder("web"); installed.Found()) {
        return installed.folder.string();
    }
    if (const Common::DataFolderLookup build = Common::FindDataFolder("build");
        build.Found() && std::filesystem::is_regular_file(build.folder / "web" / "play" / "index.html")) {
        return (build.folder / "web" / "play").string();
    }
    return "";
}

namespace {

// Returns the exit status, so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
    std::cerr << "mealvillaged: " << message << "\n";
    return 1;
}

// CPUs this process may run on (taskset narrows them), at least 1.
int UsableCpus() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // The call fails, for example, where the kernel's CPU mask is larger than cpu_set_t; one CPU
    // is then assumed.
    if (sched_getaffinity(0, sizeof(cpus), &cpus) != 0) return 1;
    return std::max(1, CPU_COUNT(&cpus));
}

// The development verifier's key: MV_SOCIAL_KEY, else the key file's first line.
Core::Result<std::string> SocialKey(const std::string& file) {
    // A variable that is set but empty counts as unset and falls through to the file.
    if (const char* key = std::getenv("MV_SOCIAL_KEY"); key && *key) return Core::Result<std::string>::Of(key);
    // Success with an empty key means that none was configured, which RunServe reports; it is not
    // an error.
    if (file.empty()) return Core::Result<std::string>::Of("");
    std::ifstream in(file);
    std::string key;
    // A file that was named must yield a key: a missing file, an empty one or a blank first line
    // is an error, so a mistyped path can't quietly start the server without the shared key.
    if (!in || !std::getline(in, key) || key.empty()) {
        return Core::Result<std::string>::Fail("cannot read a key from the social key file " + file);
    }
    return Core::Result<std::string>::Of(key);
}

}  // namespace

// The options keep references into `arguments`, which must therefore outlive the parse. The
// defaults shown in the help are the values it holds when this is called.
CLI::App* AddServeCommand(CLI::App& app, ServeArguments& arguments) {
    CLI::App* serve = app.add_subcommand("serve", "serve the backend over HTTP until SIGINT or SIGTERM");
    serve->add_option("--listen", arguments.listen, "HOST:PORT to listen on (plain HTTP only on loopback)")
        ->capture_default_str();
    serve->add_option("--tls-cert", arguments.tlsCert, "PEM certificate chain; serves HTTPS with --tls-key");
    serve->add_option("--tls-key", arguments.tlsKey, "PEM private key of the certificate");
    serve->add_flag("--insecure", arguments.insecure, "allow plain HTTP off loopback (TLS added in front)");
    serve->add_flag("--keep-deleted-players", arguments.keepDeletedPlayers,
                    "keep a deleted account's player records (PlayerData, PlayerQuestData, device token, "
                    "activity marks) and files; by default they are deleted with it");
    serve->add_option("--public-url", arguments.publicUrl, "how clients reach the server, for links it hands out");
    // RunServe doesn't read this field: main copies it over the program's own --postgres before
    // the core options are made, and RunServe looks at those.
    serve->add_option("--postgres", arguments.postgresUrl,
                      "keep everything in this PostgreSQL database instead of --db, so that several servers can "
                      "serve the same players (a libpq URL or key=value list; the password from PGPASSWORD or "
                      "~/.pgpass rather than the command line)");
    serve->add_option("--files", arguments.filesFolder, "folder of the file bucket (default: <db>.files)");
    serve->add_option("--bucket", arguments.bucket, "bucket name in storage paths (default: MyStorageBucket)");
    serve->add_option("--social-key-file", arguments.socialKeyFile,
                      "key of the development social verifier (or MV_SOCIAL_KEY); default: a random key");
    serve
        ->add_option("--console", arguments.consoleFolder,
                     "folder of the browser console served at /console/ "
                     "(empty: none)")
        ->capture_default_str();
    serve
        ->add_option("--web", arguments.webFolder,
                     "folder of the game's web build served at /play/ "
                     "(empty: none)")
        ->capture_default_str();
    serve->add_option("--keep-alive", arguments.keepAliveSeconds, "seconds between keep-alive events")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
    // The upper limit is a week, 604800 seconds.
    serve->add_option("--session-seconds", arguments.sessionSeconds, "lifetime of an id token")
        ->check(CLI::Range(int64_t{10}, int64_t{7 * 24 * 3600}))
        ->capture_default_str();
    serve->add_option("--max-connections", arguments.maxConnections, "open connections at most")
        ->check(CLI::Range(size_t{1}, size_t{100000}))
        ->capture_default_str();
    serve->add_option("--max-streams", arguments.maxStreams, "open event streams at most")
        ->check(CLI::Range(size_t{1}, size_t{100000}))
        ->capture_default_str();
    serve
        ->add_option("--allow-origin", arguments.allowOrigins,
                     "a web page origin (https://host[:port]) whose scripts may call the database, accounts and "
                     "storage; repeat for more (default: none)")
        ->check([](const std::string& origin) { return Server::OriginProblem(origin); });
    // The range excludes 0, so 0 in the field can only mean that the option was not given.
    serve
        ->add_option("--io-threads", arguments.ioThreads,
                     "threads that serve the connections (default: half the CPUs it may run on, 2 to 4)")
        ->check(CLI::Range(1, 64));
    return serve;
}

int RunServe(const ServeArguments& arguments, const std::string& settingsFile, Core::CoreOptions options) {
    Core::Result<Server::ListenAddress> address = Server::ParseListenAddress(arguments.listen);
    if (!address.Ok()) return Fail("--listen: " + address.error);
    Server::ServerOptions serverOptions;
    serverOptions.host = address.value.host;
    serverOptions.port = address.value.port;
    serverOptions.tlsCertFile = arguments.tlsCert;
    serverOptions.tlsKeyFile = arguments.tlsKey;
    serverOptions.insecure = arguments.insecure;
    serverOptions.keepDeletedPlayers = arguments.keepDeletedPlayers;
    serverOptions.publicUrl = arguments.publicUrl;
    serverOptions.keepAliveInterval = std::chrono::seconds(arguments.keepAliveSeconds);
    serverOptions.maxConnections = arguments.maxConnections;
    serverOptions.maxStreams = arguments.maxStreams;
    // Half the CPUs, rounded down, then held to 2 to 4: 3 CPUs give 1, raised to 2; 6 give 3; 16
    // give 8, lowered to 4.
    serverOptions.ioThreads = arguments.ioThreads > 0 ? arguments.ioThreads : std::clamp(UsableCpus() / 2, 2, 4);
    serverOptions.bucket = arguments.bucket;
    serverOptions.consoleFolder = arguments.consoleFolder;
    // A missing folder is only reported, and the start goes on. An empty name means no console is
    // wanted, so it passes without a message.
    if (!serverOptions.consoleFolder.empty() && !std::filesystem::is_directory(serverOptions.consoleFolder)) {
        std::cerr << "mealvillaged: no console folder at " << serverOptions.consoleFolder
                  << "; /console/ answers 404 (give --console DIR)\n";
    }
    serverOptions.webFolder = arguments.webFolder;
    serverOptions.allowOrigins = arguments.allowOrigins;
    if (!serverOptions.webFolder.empty() &&
        !std::filesystem::is_regular_file(std::filesystem::path(serverOptions.webFolder) / "index.html")) {
        std::cerr << "mealvillaged: no web build at " << serverOptions.webFolder
                  << " (no index.html); /play/ answers 404 (build it with scripts/play --web, or give --web DIR)\n";
    }
    // The settings file is read only when --bucket is absent, so with the option given an
    // unreadable file doesn't prevent the start.
    if (serverOptions.bucket.empty()) {
        Core::Result<Core::ToolSettings> settings = Core::ReadToolSettings(settingsFile);
        if (!settings.Ok()) return Fail(settings.error);
        serverOptions.bucket = settings.value.storageBucket.empty() ? "mealvillage" : settings.value.storageBucket;
    }
    // Tested after the fallback, so a name from the settings is held to the same rule.
    if (serverOptions.bucket.find('/') != std::string::npos) return Fail("--bucket: a bucket name has no '/'");

    // Comes before the core is opened, so an address that can't be listened on ends the run
    // without touching the database.
    Core::Result<std::unique_ptr<Server::Server>> server = Server::Server::Listen(serverOptions);
    if (!server.Ok()) return Fail(server.error);

    Core::Result<std::string> socialKey = SocialKey(arguments.socialKeyFile);
    if (!socialKey.Ok()) return Fail(socialKey.error);
    if (socialKey.value.empty()) {
        std::cerr << "mealvillaged: social sign-in checks tokens with a random development key "
                     "(give --social-key-file to share one)\n";
    }
    options.socialVerifier = std::make_shared<Core::DevSocialVerifier>(socialKey.value);
    if (!options.postgresUrl.empty()) {
        // Every server over the database reaches the files there; no folder need be shared.
        if (!arguments.filesFolder.empty())
            std::cerr << "mealvillaged: --files is not used: PostgreSQL keeps the files\n";
    } else {
        // With the database game.sqlite the files go to game.sqlite.files beside it.
        options.bucketFolder = arguments.filesFolder.empty() ? options.databaseFile + ".files" : arguments.filesFolder;
    }
    options.downloadAddressBase = server.value->DownloadAddressBase();
    options.sessionSeconds = arguments.sessionSeconds;
    // Blocked before any thread starts (the core's own, on PostgreSQL, too), so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit this mask. Without it, a signal's default action would end the process
    // before Stop could run.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of killing
    // the process.
    signal(SIGPIPE, SIG_IGN);
    // `options` is moved from here, so everything that fills or reads it has to stand above.
    Core::Result<std::unique_ptr<Core::BackendCore>> core = Core::BackendCore::Open(std::move(options));
    if (!core.Ok()) return Fail(core.error);

    // Run has to return once the server is working, because the wait for a signal comes after it.
    if (Core::Status running = server.value->Run(*core.value); !running.Ok()) return Fail(running.error);
    int received = 0;
    // A signal that arrived while the core was opening stayed pending and is taken here at once,
    // so it is delayed, not lost.
    sigwait(&stopSignals, &received);
    std::cerr << "mealvillaged: " << (received == SIGINT ? "SIGINT" : "SIGTERM") << ", stopping\n";
    // Called explicitly because locals are destroyed in reverse order: the core, declared later,
    // goes before the server that uses it.
    server.value->Stop();
    return 0;
}

}  // namespace Tool
