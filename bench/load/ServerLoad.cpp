// The load on mealvillaged: writers that sign up and PUT their own records, and in the
// streams phase the event streams held open meanwhile.
#include <iostream>
#include <random>

#include "load/Connection.h"
#include "load/DescriptorLimit.h"
#include "load/HttpWriter.h"
#include "load/LoadOptions.h"
#include "load/StreamFleet.h"
#include "load/WritePhase.h"

namespace Load {
namespace {

// Room for descriptors other than the writers', streams' and accounts' connections.
constexpr size_t spareDescriptors = 64;

std::string RandomText(size_t length) {
    static constexpr char letters[] = "abcdefghijkmnopqrstuvwxyz23456789";
    std::random_device device;
    // Both bounds are inclusive and sizeof counts the closing zero byte: 33 letters make sizeof 34
    // and the last index 32.
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    std::string text;
    for (size_t i = 0; i < length; ++i) text += letters[pick(device)];
    return text;
}

// Loopback has a whole /8: spreading connections over source addresses keeps each under the
// server's cap per address, as players on their own addresses would be. Each kind of
// connection (a block) has its own 127.<block>.x.y range.
SourceFor Sources(const net::ip::address& server, int perAddress) {
    // An empty address stands for no chosen source. Servers outside IPv4 loopback get it, as
    // 127.x.y.z sources make sense only on this machine.
    if (perAddress <= 0 || !server.is_loopback() || !server.is_v4()) {
        return [](size_t, size_t) { return std::optional<net::ip::address>(); };
    }
    // Captures perAddress by value, since the function is used after Sources has returned.
    return [perAddress](size_t block, size_t index) {
        const size_t group = index / static_cast<size_t>(perAddress);
        // At 200 per address, index 450 is in group 2 and gets 127.<block>.1.3; index 50000 is in
        // group 250 and gets 127.<block>.2.1. The last two bytes stay within 1 to 250, and
        // addresses repeat after 62500 groups. The block must fit one byte.
        const net::ip::address_v4::bytes_type bytes{127, static_cast<unsigned char>(block),
                                                    static_cast<unsigned char>(1 + group / 250 % 250),
                                                    static_cast<unsigned char>(1 + group % 250)};
        return std::optional<net::ip::address>(net::ip::address_v4(bytes));
    };
}

// Matches on the wording of the reason, part of it the system's own error texts, so a reworded
// message loses its hint without any error. An empty result means no hint.
std::string Hint(const std::string& reason, size_t limit) {
    if (reason.find("HTTP 503") != std::string::npos) {
        return "the server's caps on connections (all, and from one address) or on streams (start it with "
               "higher --max-connections and --max-streams; keep --per-source under its cap per address)";
    }
    if (reason.find("Too many open files") != std::string::npos) {
        return "this process's file-descriptor limit (" + std::to_string(limit) + "), or the server's";
    }
    if (reason.find("Cannot assign requested address") != std::string::npos) return "out of local ports";
    if (reason.find("no first value") != std::string::npos) {
        return "the server did not answer in time (out of file descriptors? see its log)";
    }
    return "";
}

void PrintStreams(const StreamTotals& totals, size_t limit) {
    std::cout << "streams: " << totals.open << " of " << totals.asked << " open (" << totals.watching
              << " on writers' records)\n";
    // Failures are grouped by reason, which gives one line for each reason with its count instead
    // of one for each stream.
    for (const auto& [reason, count] : totals.failures) {
        const std::string hint = Hint(reason, limit);
        std::cout << "streams: " << count << " could not open: " << reason
                  << (hint.empty() ? "" : " - stopped by " + hint) << "\n";
    }
}

}  // namespace

int RunServerLoad(const LoadOptions& options) {
    std::string error;
    std::vector<ServerEndpoint> servers;
    for (const std::string& url : options.urls) {
        const std::optional<HttpTarget> target = ParseHttpUrl(url, error);
        if (!target) {
            std::cerr << "load: " << error << "\n";
            return 2;
        }
        const std::optional<net::ip::address> address = AddressOf(target->host);
        if (!address) {
            std::cerr << "load: give the server's address as a number (127.0.0.1), not \"" << target->host << "\"\n";
            return 2;
        }
        servers.push_back(ServerEndpoint{*target, tcp::endpoint(*address, target->port)});
    }
    const net::ip::address address = servers.front().server.address();
    const size_t writersCount = static_cast<size_t>(options.connections);
    const size_t streams = options.streamsPhase ? static_cast<size_t>(options.streams) : 0;
    const size_t wanted =
        writersCount + streams + (streams > 0 ? static_cast<size_t>(options.streamAccounts) : 0) + spareDescriptors;
    const size_t limit = RaiseDescriptorLimit(wanted);
    if (limit < wanted) {
        std::cout << "file descriptors: the limit is " << limit << " and this run needs about " << wanted << ": about "
                  << (limit > writersCount + spareDescriptors ? limit - writersCount - spareDescriptors : 0)
                  << " streams can open (raise the hard limit as root, ulimit -Hn " << wanted << ")\n";
    }

    IoThreads threads(options.threads);
    std::string at;
    for (const std::string& url : options.urls) at += (at.empty() ? "" : " and ") + url;
    std::cout << "load: mealvillaged at " << at << ", " << writersCount << " writers, " << threads.Count()
              << " I/O threads\n";
    const auto sources = Sources(address, options.perSourceAddress);
    const std::string run = RandomText(8);
    const std::string password = RandomText(20);

    std::vector<std::unique_ptr<HttpWriter>> owned;
    std::vector<HttpWriter*> writers;
    for (size_t i = 0; i < writersCount; ++i) {
        const ServerEndpoint& through = servers[i % servers.size()];
        HttpWriterSetup setup{through.target, through.server, sources(writersBlock, i),
                              "load-" + run + "-writer" + std::to_string(i) + "@example.com", password};
        owned.push_back(std::make_unique<HttpWriter>(threads.Io(i), std::move(setup)));
        writers.push_back(owned.back().get());
    }
    const std::vector<WriteLoop*> loops(writers.begin(), writers.end());
    StreamFleet fleet(threads, options, servers, sources);
    const StopLoopsFirst stopLoops(threads);
    const Clock::time_point signUpStart = Clock::now();
    error = PrepareWriters(loops);
    if (!error.empty()) {
        std::cerr << "load: " << error << "\n";
        StopWriters(loops);
        return 1;
    }
    std::cout << "accounts: " << writersCount << " writers signed up in "
              << Fixed(std::chrono::duration<double>(Clock::now() - signUpStart).count(), 2) << " s\n";

    if (streams > 0) {
        const Clock::time_point accountsStart = Clock::now();
        error = fleet.MakeAccounts("load-" + run + "-reader", password);
        if (!error.empty()) {
            std::cerr << "load: " << error << "\n";
            StopWriters(loops);
            return 1;
        }
        std::cout << "accounts: " << options.streamAccounts << " accounts for the idle streams signed up in "
                  << Fixed(std::chrono::duration<double>(Clock::now() - accountsStart).count(), 2) << " s\n";
        const Clock::time_point openStart = Clock::now();
        fleet.Open(writers);
        std::cout << "streams: opening took "
                  << Fixed(std::chrono::duration<double>(Clock::now() - openStart).count(), 2) << " s\n";
    }

    WritePhase phase(options);
    const bool allFinished = phase.Run(loops);
    StopWriters(loops);
    if (streams > 0) {
        fleet.AwaitLastChanges(Clock::now() + std::chrono::seconds(5));
        fleet.Stop();
    }
    threads.Stop();
    if (!allFinished) std::cout << "writes: some writers got no answer 10 s after the window closed\n";

    const WriteSummary summary = phase.Summarize(loops);
    PrintWrites(summary);
    const std::string label = options.label.empty() ? "mealvillaged" : options.label;
    if (streams == 0) {
        AppendWritesRow(options, label, summary);
        return summary.writes > 0 && summary.errors == 0 && allFinished ? 0 : 1;
    }
    const StreamTotals totals = fleet.Totals();
    PrintStreams(totals, limit);
    std::cout << "changes: " << totals.changesWritten << " written by watched writers, " << totals.notifications.Count()
              << " of " << totals.expectedNotifications << " deliveries to their streams made in order ("
              << totals.skipped << " skipped, " << totals.outOfOrder << " out of order), notification latency p50 "
              << Fixed(totals.notifications.PercentileMs(50), 3) << " ms, p99 "
              << Fixed(totals.notifications.PercentileMs(99), 3) << " ms\n";
    if (totals.endedWhileWriting > 0) {
        std::cout << "streams: " << totals.endedWhileWriting << " ended while writing; the first: " << totals.firstEnd
                  << "\n";
    }
    AppendResultRow(
        options,
        {"streams", label, Fixed(summary.PerSecond(), 1), Fixed(summary.latency.PercentileMs(50), 3),
         Fixed(summary.latency.PercentileMs(99), 3), std::to_string(summary.errors), std::to_string(totals.open),
         std::to_string(totals.asked), Fixed(totals.notifications.PercentileMs(50), 3),
         Fixed(totals.notifications.PercentileMs(99), 3), std::to_string(totals.notifications.Count()),
         std::to_string(totals.expectedNotifications), std::to_string(totals.changesWritten),
         std::to_string(totals.skipped), std::to_string(totals.outOfOrder)});
    return summary.writes > 0 && summary.errors == 0 && allFinished ? 0 : 1;
}

}  // namespace Load
