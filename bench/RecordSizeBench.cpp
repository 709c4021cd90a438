// What a durable write costs against the size of the record it lands in: one connection to
// a running `mealvillaged serve`, one player, whose record is written whole at 3 KB, 150 KB
// and 600 KB in turn; then, into each, writes of one byte and of a 3 KB child, one at a time,
// each answered once on disk. Prints the mean time per write and its ratio to the same write
// into the 3 KB record. scripts/bench-server runs it.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "load/HttpReplyReader.h"
#include "load/Requests.h"

namespace {

using Clock = std::chrono::steady_clock;

// One keep-alive connection, one request at a time.
class BlockingHttp {
public:
    // Tries the resolved addresses in turn and keeps the first that accepts. Nothing is thrown or
    // reported on failure: socketFd just stays -1, so a caller must ask Connected() before the
    // first Send.
    explicit BlockingHttp(const Load::HttpTarget& target) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(target.host.c_str(), std::to_string(target.port).c_str(), &hints, &found) != 0) return;
        // A successful connect sets socketFd, which ends the loop; a socket that did not connect
        // is closed before the next address is tried.
        for (addrinfo* at = found; at && socketFd < 0; at = at->ai_next) {
            const int fd = ::socket(at->ai_family, at->ai_socktype, at->ai_protocol);
            if (fd < 0) continue;
            if (::connect(fd, at->ai_addr, at->ai_addrlen) == 0) {
                // Without TCP_NODELAY the kernel may hold back a small segment until earlier data
                // is acknowledged, and that wait would be counted as part of the write's time.
                const int on = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                socketFd = fd;
            } else {
                ::close(fd);
            }
        }
        freeaddrinfo(found);
    }
    ~BlockingHttp() {
        if (socketFd >= 0) ::close(socketFd);
    }
    // The object owns its descriptor; a copy would close the same number a second time, perhaps
    // after it had been given to another file.
    BlockingHttp(const BlockingHttp&) = delete;
    BlockingHttp& operator=(const BlockingHttp&) = delete;

    bool Connected() const { return socketFd >= 0; }

    // The answer's status and body; status 0 when the connection failed.
    std::pair<int, std::string> Send(const std::string& request) {
        // send may take only part of the request, so the loop goes on from the first unsent byte.
        // MSG_NOSIGNAL turns a write to a closed connection into an error return, where SIGPIPE
        // would end the process.
        for (size_t sent = 0; sent < request.size();) {
            const ssize_t n = ::send(socketFd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return {0, "send failed"};
            sent += static_cast<size_t>(n);
        }
        // One reader serves the whole connection, so it is set to a new answer before any of that
        // answer's bytes are appended.
        reader.StartNext();
        char buffer[64 * 1024];
        // An answer may arrive in several pieces, so reading goes on until the reader says
        // Complete or Failed. A recv of 0 is the peer's orderly close; before a complete answer it
        // counts as a failure, like an error.
        while (true) {
            const ssize_t n = ::recv(socketFd, buffer, sizeof buffer, 0);
            if (n <= 0) return {0, "the server closed the connection"};
            const Load::HttpReplyReader::Progress progress = reader.Append({buffer, static_cast<size_t>(n)});
            if (progress == Load::HttpReplyReader::Progress::Failed) return {0, reader.Error()};
            if (progress == Load::HttpReplyReader::Progress::Complete) return {reader.Status(), reader.Body()};
        }
    }

private:
    int socketFd = -1;
    Load::HttpReplyReader reader;
};

// A child of about 3 KB, shaped as the game's records are: many small fields.
nlohmann::json Child(int seed) {
    // Adds items until the JSON text reaches 3000 bytes, so the result passes that by less than
    // one item. The level is taken modulo 7 and stays a single digit (seed 100, item 0: 100 % 7 =
    // 2), so the seed changes the content but not the length.
    nlohmann::json child = nlohmann::json::object();
    for (int i = 0; child.dump().size() < 3000; ++i) {
        child["item" + std::to_string(i)] = {{"level", (seed + i) % 7}, {"name", "piece-" + std::to_string(i)}};
    }
    return child;
}

// Grows by whole children until the JSON text is at least this many bytes, so it may overshoot by
// up to one child. The two opening fields are far shorter than the sizes main asks for, so part0,
// the child main overwrites, is in each record.
nlohmann::json Record(size_t bytes) {
    nlohmann::json record = {{"playerName", "bench"}, {"coin", 100}};
    for (int i = 0; record.dump().size() < bytes; ++i) record["part" + std::to_string(i)] = Child(i);
    return record;
}

// One line of the printed table, times in milliseconds. The two strings are also keys: size picks
// out the baseline rows and write pairs each row with its baseline.
struct Row {
    std::string size;
    std::string write;
    double meanMs = 0;
    double p50Ms = 0;
};

}  // namespace

// Signs up one account, then for each size and each kind of write puts the record whole, warms up,
// and times the writes one by one; the table comes only after the last of them. Exit code 2 means
// a URL that does not parse, 1 a failure while running.
int main(int argc, char** argv) {
    std::string url;
    int writes = 400;
    CLI::App app{"Durable writes into records of growing size, through mealvillaged serve"};
    app.add_option("--url", url, "the server's address, http://127.0.0.1:PORT")->required();
    app.add_option("--writes", writes, "measured writes per row")->capture_default_str()->check(CLI::Range(1, 1000000));
    CLI11_PARSE(app, argc, argv);

    std::string error;
    const std::optional<Load::HttpTarget> target = Load::ParseHttpUrl(url, error);
    if (!target) {
        std::cerr << "bench_record_size: " << error << "\n";
        return 2;
    }
    // The same connection carries the whole run, so no timed write includes connection set-up.
    BlockingHttp http(*target);
    if (!http.Connected()) {
        std::cerr << "bench_record_size: cannot connect to " << url << "\n";
        return 1;
    }
    const auto [signUpStatus, signUpBody] =
        http.Send(Load::SignUpRequest(*target, "record-size-bench@example.com", "bench-password"));
    const std::optional<Load::Account> account = Load::ReadAccount(signUpBody, error);
    if (signUpStatus != 200 || !account) {
        std::cerr << "bench_record_size: cannot sign up: " << error << "\n";
        return 1;
    }
    const std::string record = "PlayerData/" + account->localId;
    // Prints the reason and returns false on an unexpected status. Callers then end the run, so
    // the time of a failed write never reaches the averages.
    const auto put = [&](const std::string& path, const std::string& json) {
        const auto [status, body] = http.Send(Load::PutRequest(*target, path, account->idToken, json));
        // Silent writes (as the game's saves are) answer 204, the others 200.
        if (status != 200 && status != 204) {
            std::cerr << "bench_record_size: PUT " << path << " answered " << status << ": " << body.substr(0, 200)
                      << "\n";
            return false;
        }
        return true;
    };

    const std::vector<std::pair<std::string, size_t>> sizes = {
        {"3 KB", 3 * 1024}, {"150 KB", 150 * 1024}, {"600 KB", 600 * 1024}};
    std::vector<std::string> children;  // a few 3 KB children, written in turn
    for (int i = 0; i < 8; ++i) children.push_back(Child(100 + i).dump());
    std::vector<Row> rows;
    for (const auto& [sizeName, bytes] : sizes) {
        for (const std::string kind : {"1 byte", "3 KB child"}) {
            // Written afresh for each kind, so the second kind does not start from what the first
            // left behind, such as its tick field.
            if (!put(record, Record(bytes).dump())) return 1;
            // The tick is one digit whatever the count (9 writes 9, 10 writes 0), which keeps the
            // payload at one byte. The children are taken in rotation, so write 8 goes back to
            // children[0]; they were serialized beforehand to keep that work out of the timing.
            const auto one = [&](int i) {
                if (kind == "1 byte") return put(record + "/tick", std::to_string(i % 10));
                return put(record + "/part0", children[static_cast<size_t>(i) % children.size()]);
            };
            // A tenth of the measured count but at least ten: 400 writes warm up with 40, 50 with
            // 10.
            const int warmup = std::max(10, writes / 10);
            for (int i = 0; i < warmup; ++i) {
                if (!one(i)) return 1;
            }
            std::vector<double> times;
            times.reserve(static_cast<size_t>(writes));
            for (int i = 0; i < writes; ++i) {
                const Clock::time_point start = Clock::now();
                if (!one(i)) return 1;
                // The clock is read before push_back stores the value, so a time covers building
                // the request, sending it and reading the whole answer, but not the bookkeeping.
                times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            Row row{sizeName, kind};
            for (const double t : times) row.meanMs += t;
            row.meanMs /= static_cast<double>(times.size());
            std::sort(times.begin(), times.end());
            // The upper middle of the sorted times: with 400 writes it is index 200, the 201st
            // smallest. The option's range asks for at least one write, so the list is never empty
            // here or in the division above.
            row.p50Ms = times[times.size() / 2];
            rows.push_back(row);
        }
    }

    std::map<std::string, double> small;  // the 3 KB record's mean, by write
    for (const Row& row : rows) {
        // The text must match the first label in sizes exactly. With no match, the lookup while
        // printing would insert 0 and the ratio would divide by it.
        if (row.size == "3 KB") small[row.write] = row.meanMs;
    }
    std::printf("%-8s %-12s %14s %10s %16s\n", "record", "write", "ms/write mean", "p50 ms", "x 3 KB record");
    for (const Row& row : rows) {
        std::printf("%-8s %-12s %14.3f %10.3f %16.2f\n", row.size.c_str(), row.write.c_str(), row.meanMs, row.p50Ms,
                    row.meanMs / small[row.write]);
    }
    return 0;
}
