#include "core/PgChangeFeed.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <set>
#include <thread>

#include "core/PgConnection.h"

namespace Core {

struct PgChangeFeed::Impl {
    std::string url;
    std::function<int()> ownPid;
    ChangesHandler handler;
    WarningSink warn;
    std::unique_ptr<PgConnection> connection;
    int wake[2] = {-1, -1};
    std::atomic<bool> stopping{false};
    std::thread thread;

    // Changes not yet handled.
    std::set<std::string> nodes;
    std::set<std::string> pushTokens;
    bool accounts = false;
    bool everything = false;

    // A failure is said once, when it starts, and its end once; a retry every second says nothing.
    bool handlerFailing = false;
    bool connectionLost = false;

    void Warn(const std::string& line) const {
        if (warn) warn(line);
    }

    ~Impl() {
        for (int fd : wake) {
            if (fd >= 0) ::close(fd);
        }
    }

    Status Listen() { return connection->Exec("LISTEN mv_nodes; LISTEN mv_push; LISTEN mv_accounts"); }

    // Waits up to `milliseconds` for the connection or a stop; false when stopping.
    bool Wait(int socket, int milliseconds) {
        pollfd fds[2] = {{wake[0], POLLIN, 0}, {socket, POLLIN, 0}};
        ::poll(fds, socket >= 0 ? 2 : 1, milliseconds);
        return !stopping;
    }

    void Collect() {
        while (PGnotify* notice = PQnotifies(connection->Raw())) {
            const std::string channel = notice->relname;
            const std::string payload = notice->extra ? notice->extra : "";
            const bool own = notice->be_pid == ownPid();
            PQfreemem(notice);
            if (own) continue;
            if (channel == "mv_nodes") {
                // "<version> <row key>": the version orders a row's notices, which come in commit order.
                const size_t space = payload.find(' ');
                if (space != std::string::npos) nodes.insert(payload.substr(space + 1));
            } else if (channel == "mv_push") {
                pushTokens.insert(payload);
            } else if (channel == "mv_accounts") {
                accounts = true;
            }
        }
    }

    bool Pending() const { return everything || accounts || !nodes.empty() || !pushTokens.empty(); }

    // True when handled; the changes stay for the next try otherwise.
    bool Hand() {
        StoreChanges changes;
        changes.nodes.assign(nodes.begin(), nodes.end());
        changes.pushTokens.assign(pushTokens.begin(), pushTokens.end());
        changes.accounts = accounts;
        changes.everything = everything;
        Status handled = Status::Fail("no handler");
        try {
            handled = handler(changes);
        } catch (const std::exception& e) {
            handled = Status::Fail(std::string("it threw: ") + e.what());
        } catch (...) { handled = Status::Fail("it threw"); }
        if (!handled.Ok()) {
            if (!handlerFailing) {
                Warn("change feed: other servers' changes could not be handled (" + handled.error +
                     "); their subscribers wait until a retry succeeds, every second");
            }
            handlerFailing = true;
            // What the failed try did not reach is unknown.
            everything = true;
            return false;
        }
        if (handlerFailing) Warn("change feed: other servers' changes are handled again");
        handlerFailing = false;
        nodes.clear();
        pushTokens.clear();
        accounts = false;
        everything = false;
        return true;
    }

    void Run() {
        using namespace std::chrono;
        int retryWait = 100;
        auto lastHeard = steady_clock::now();
        while (!stopping) {
            if (!connection || connection->Lost()) {
                Result<std::unique_ptr<PgConnection>> made = PgConnection::Connect(url);
                std::string why = made.Ok() ? "" : made.error;
                if (made.Ok()) {
                    connection = std::move(made.value);
                    if (Status listening = Listen(); listening.Ok()) {
                        everything = true;  // what was written while nobody listened
                        retryWait = 100;
                        lastHeard = steady_clock::now();
                        if (connectionLost) Warn("change feed: listening again");
                        connectionLost = false;
                    } else {
                        why = listening.error;
                        connection.reset();
                    }
                }
                if (!connection) {
                    if (!connectionLost) {
                        Warn("change feed: cannot listen for other servers' changes (" + why +
                             "); trying again, waiting up to 5 s between tries");
                    }
                    connectionLost = true;
                    if (!Wait(-1, retryWait)) return;
                    retryWait = std::min(retryWait * 2, 5000);
                    continue;
                }
            }
            if (Pending()) {
                if (!Hand() && !Wait(-1, 1000)) return;
                continue;
            }
            const int socket = PQsocket(connection->Raw());
            if (!Wait(socket, 5000)) return;
            if (PQconsumeInput(connection->Raw()) == 0) {
                connection.reset();
                continue;
            }
            Collect();
            if (Pending()) {
                lastHeard = steady_clock::now();
            } else if (steady_clock::now() - lastHeard > seconds(10)) {
                // A silent connection may be a dead one: ask.
                if (!connection->Exec("SELECT 1").Ok())
                    connection.reset();
                else
                    Collect();
                lastHeard = steady_clock::now();
            }
        }
    }
};

PgChangeFeed::PgChangeFeed(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

PgChangeFeed::~PgChangeFeed() {
    impl->stopping = true;
    if (impl->wake[1] >= 0) {
        const char byte = 1;
        (void)!::write(impl->wake[1], &byte, 1);
    }
    if (impl->thread.joinable()) impl->thread.join();
}

Result<std::unique_ptr<PgChangeFeed>> PgChangeFeed::Start(std::string url, std::function<int()> ownPid,
                                                          ChangesHandler handler, WarningSink warn) {
    using R = Result<std::unique_ptr<PgChangeFeed>>;
    auto impl = std::make_unique<Impl>();
    impl->url = std::move(url);
    impl->ownPid = std::move(ownPid);
    impl->handler = std::move(handler);
    impl->warn = std::move(warn);
    if (::pipe2(impl->wake, O_CLOEXEC | O_NONBLOCK) != 0) return R::Fail("cannot make the change feed's wake-up pipe");
    Result<std::unique_ptr<PgConnection>> connection = PgConnection::Connect(impl->url);
    if (!connection.Ok()) return R::Fail(connection.error);
    impl->connection = std::move(connection.value);
    if (Status listening = impl->Listen(); !listening.Ok()) {
        return R::Fail("cannot listen for other servers' writes: " + listening.error);
    }
    Impl* running = impl.get();
    running->thread = std::thread([running] { running->Run(); });
    return R::Of(std::unique_ptr<PgChangeFeed>(new PgChangeFeed(std::move(impl))));
}

}  // namespace Core
