#include "core/PgChangeFeed.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <exception>
#include <map>
#include <set>
#include <string_view>
#include <thread>

#include "core/PgConnection.h"

namespace Core {
namespace {

// Longer text (with its key) goes to mv_node_values: a notice's payload must stay under 8000 bytes.
constexpr int noticeTextLimit = 7900;

// How long text too long for a notice is kept for servers that are behind.
constexpr auto keptFor = std::chrono::minutes(10);
constexpr auto pruneEvery = std::chrono::minutes(1);

// A number at the front of `text`, which loses it and the space after it.
std::optional<uint64_t> TakeNumber(std::string_view& text) {
    uint64_t number = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (problem != std::errc() || end == text.data() + text.size() || *end != ' ') return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()) + 1);
    return number;
}

// In the function's text, so that a database that has it is left as it is.
constexpr const char* announcementMark = "announces each row with its text (1)";

const std::string& SchemaSql() {
    static const std::string sql = R"sql(
DO $$ BEGIN
  IF to_regclass('mv_node_values') IS NULL THEN
    CREATE TABLE mv_node_values (version bigint PRIMARY KEY, value text NOT NULL,
      kept timestamptz NOT NULL DEFAULT now());
    CREATE INDEX mv_node_values_kept ON mv_node_values (kept);
  END IF;
END $$;
CREATE OR REPLACE FUNCTION mv_node_written() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  v text := nextval('node_versions')::text;
BEGIN
  -- )sql" + std::string(announcementMark) +
                                   R"sql(
  IF TG_OP = 'DELETE' THEN
    PERFORM pg_notify('mv_nodes', v || ' d ' || octet_length(OLD.path) || ' ' || OLD.path);
  ELSIF octet_length(NEW.value) + octet_length(NEW.path) <= )sql" +
                                   std::to_string(noticeTextLimit) + R"sql( THEN
    PERFORM pg_notify('mv_nodes', v || ' v ' || octet_length(NEW.path) || ' ' || NEW.path || NEW.value);
  ELSE
    INSERT INTO mv_node_values (version, value) VALUES (v::bigint, NEW.value);
    PERFORM pg_notify('mv_nodes', v || ' k ' || octet_length(NEW.path) || ' ' || NEW.path);
  END IF;
  RETURN NULL;
END $$;
)sql";
    return sql;
}

}  // namespace

Status PgChangeFeed::InstallAnnouncements(PgConnection& db) {
    // Replacing the function needs its owner's rights, which a server's role need not have
    // once the database is made.
    Result<std::vector<PgRow>> installed = db.Query(
        "SELECT to_regclass('mv_node_values') IS NOT NULL AND COALESCE((SELECT strpos(prosrc, $1) > 0 FROM pg_proc "
        "WHERE oid = to_regproc('mv_node_written')), false)",
        {announcementMark});
    if (!installed.Ok()) return Status::Fail(installed.error);
    if (installed.value.size() == 1 && installed.value[0].size() == 1 &&
        installed.value[0][0] == std::optional<std::string>("t")) {
        return Status::Success();
    }
    return db.Exec(SchemaSql());
}

uint64_t PgChangeFeed::LatestVersion(Store& store) {
    Result<Statement*> statement = store.Prepare("SELECT last_value FROM node_versions");
    if (!statement.Ok()) return 0;
    Result<bool> row = statement.value->Step();
    const int64_t latest = row.Ok() && row.value ? statement.value->Int(0) : 0;
    statement.value->Reset();
    return latest > 0 ? static_cast<uint64_t>(latest) : 0;
}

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
    std::vector<NodeWrite> written;   // in commit order
    std::map<uint64_t, size_t> kept;  // version → its entry in `written`, the text in mv_node_values
    // As in `nodes`, repeats merge: ten notices for one token before a hand-over give one entry.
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
        // Without a socket this is a sleep that a stop can cut short. The wake-up byte is not read
        // out, so later waits return at once too.
        pollfd fds[2] = {{wake[0], POLLIN, 0}, {socket, POLLIN, 0}};
        ::poll(fds, socket >= 0 ? 2 : 1, milliseconds);
        return !stopping;
    }

    void Collect() {
        const int own = ownPid();
        while (PGnotify* notice = PQnotifies(connection->Raw())) {
            // The own core's notices carry records too: left at once, uncopied.
            if (notice->be_pid != own) {
                const std::string_view channel = notice->relname;
                const std::string_view payload = notice->extra ? notice->extra : "";
                if (channel == "mv_nodes") {
                    CollectNode(payload);
                } else if (channel == "mv_push") {
                    pushTokens.emplace(payload);
                } else if (channel == "mv_accounts") {
                    accounts = true;
                }
            }
            PQfreemem(notice);
        }
    }

    // "<version> <kind> <key bytes> <key>[<text>]"; the version orders a row's notices, which
    // come in commit order. Anything else is taken as a bare row key, whose text is read.
    void CollectNode(std::string_view payload) {
        std::string_view rest = payload;
        const std::optional<uint64_t> version = TakeNumber(rest);
        if (!version) {
            everything = true;  // not ours: nothing is known of what changed
            return;
        }
        const char kind = rest.size() > 2 && rest[1] == ' ' ? rest[0] : 0;
        std::string_view afterKind = kind == 'v' || kind == 'd' || kind == 'k' ? rest.substr(2) : std::string_view();
        const std::optional<uint64_t> keyBytes = kind ? TakeNumber(afterKind) : std::nullopt;
        if (!keyBytes || *keyBytes > afterKind.size()) {
            nodes.emplace(rest);
            written.push_back(NodeWrite{std::string(rest), std::nullopt, false, *version});
            return;
        }
        rest = afterKind;
        std::string key(rest.substr(0, *keyBytes));
        const std::string_view text = rest.substr(*keyBytes);
        nodes.insert(key);
        if (kind == 'k') kept.emplace(*version, written.size());
        written.push_back(NodeWrite{std::move(key), kind == 'v' ? std::optional<std::string>(text) : std::nullopt,
                                    kind != 'k', *version});
    }

    // The texts too long for their notices, from where the writer kept them; one not found
    // (kept too long ago, or unreadable now) stays unknown, and its row is read instead.
    void ReadKept() {
        if (kept.empty()) return;
        std::string versions = "{";
        for (const auto& [version, at] : kept) versions += (versions.size() > 1 ? "," : "") + std::to_string(version);
        versions += "}";
        Result<std::vector<PgRow>> rows = connection->Query(
            "SELECT version, value FROM mv_node_values WHERE version = ANY ($1::bigint[])", {versions});
        if (!rows.Ok()) return;
        for (const PgRow& row : rows.value) {
            if (row.size() != 2 || !row[0] || !row[1]) continue;
            uint64_t version = 0;
            const std::string& number = *row[0];
            if (std::from_chars(number.data(), number.data() + number.size(), version).ec != std::errc()) continue;
            const auto found = kept.find(version);
            if (found == kept.end()) continue;
            written[found->second].value = *row[1];
            written[found->second].known = true;
        }
    }

    // Text kept for others is not kept for ever; every server prunes, whichever comes first.
    void PruneKept() {
        (void)connection->Exec("DELETE FROM mv_node_values WHERE kept < now() - interval '" +
                               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(keptFor).count()) +
                               " seconds'");
    }

    // Takes in the notices already sent, not one read's worth: the handler's pass costs about
    // the same for one as for many, and notices with the rows' texts fill a read quickly. Only
    // for a moment, though: under a steady stream of them there is always one more to read,
    // and those read first would wait for it.
    bool ConsumeAll(int socket) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
        do {
            if (PQconsumeInput(connection->Raw()) == 0) return false;
            Collect();
            pollfd readable{socket, POLLIN, 0};
            if (::poll(&readable, 1, 0) <= 0 || (readable.revents & POLLIN) == 0) break;
        } while (std::chrono::steady_clock::now() < until);
        return true;
    }

    bool Pending() const { return everything || accounts || !nodes.empty() || !pushTokens.empty(); }

    // True when handled; the changes stay for the next try otherwise.
    bool Hand() {
        StoreChanges changes;
        changes.nodes.assign(nodes.begin(), nodes.end());
        changes.pushTokens.assign(pushTokens.begin(), pushTokens.end());
        changes.accounts = accounts;
        changes.everything = everything;
        if (!everything) {
            ReadKept();
            changes.written = std::move(written);
        }
        written.clear();
        kept.clear();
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
        auto lastPruned = steady_clock::now();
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
            if (steady_clock::now() - lastPruned > pruneEvery) {
                PruneKept();
                Collect();
                lastPruned = steady_clock::now();
                continue;
            }
            const int socket = PQsocket(connection->Raw());
            if (!Wait(socket, 5000)) return;
            if (!ConsumeAll(socket)) {
                connection.reset();
                continue;
            }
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
    // Set before the byte is written, so the woken thread sees it.
    impl->stopping = true;
    if (impl->wake[1] >= 0) {
        const char byte = 1;
        (void)!::write(impl->wake[1], &byte, 1);
    }
    // The join has to come before `impl` is destroyed, because Run uses its members until it
    // returns.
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
