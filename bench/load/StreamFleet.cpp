#include "load/StreamFleet.h"

#include <algorithm>
#include <iostream>
#include <thread>

#include <boost/asio/post.hpp>

#include "load/Countdown.h"
#include "load/WritePhase.h"

namespace Load {

StreamFleet::StreamFleet(IoThreads& threads, const LoadOptions& options, std::vector<ServerEndpoint> servers,
                         SourceFor sourceFor)
    : threads(threads), options(options), servers(std::move(servers)), sourceFor(std::move(sourceFor)) {}

std::string StreamFleet::MakeAccounts(const std::string& emailPrefix, const std::string& password) {
    // Zero or a negative option still gives one account.
    const size_t count = static_cast<size_t>(std::max(1, options.streamAccounts));
    std::vector<std::unique_ptr<HttpWriter>> makers;
    std::vector<WriteLoop*> making;
    for (size_t i = 0; i < count; ++i) {
        // Servers are dealt out in turn, so the list must not be empty: the modulo would divide by
        // zero.
        const ServerEndpoint& through = servers[i % servers.size()];
        HttpWriterSetup setup{through.target, through.server, sourceFor(accountsBlock, i),
                              emailPrefix + std::to_string(i) + "@example.com", password};
        makers.push_back(std::make_unique<HttpWriter>(threads.Io(i), std::move(setup)));
        making.push_back(makers.back().get());
    }
    const std::string error = PrepareWriters(making);
    // Done after a failure too: it waits until each maker's Stop has run on its loop, before the
    // makers are destroyed on return.
    StopWriters(making);
    if (!error.empty()) return error;
    for (const auto& maker : makers) accounts.push_back(maker->AccountOf());
    return "";
}

void StreamFleet::Open(const std::vector<HttpWriter*>& givenWriters) {
    writers = givenWriters;
    // Negative options are raised to zero before the cast, which would otherwise turn them into
    // huge counts.
    size_t count = static_cast<size_t>(std::max(0, options.streams));
    watchedWriters = std::min(writers.size(), static_cast<size_t>(std::max(0, options.watchedWriters)));
    // With 1000 streams, 4 watched writers and 5 watchers each, 20 streams watch and 980 are idle;
    // with 12 streams, all 12 watch.
    watched = std::min(count, watchedWriters * static_cast<size_t>(std::max(0, options.watchersPerWriter)));
    // Idle streams need an account to sign in with; without one only the watching streams remain,
    // and the modulo by accounts.size() below is never reached.
    if (accounts.empty()) count = watched;
    // Sized before any stream opens, so that each loop can set its own elements without a lock.
    // The elements are char because vector<bool> packs neighbours into shared bytes.
    opened.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const ServerEndpoint& idle = servers[i % servers.size()];
        StreamSetup setup{idle.target, idle.server, sourceFor(streamsBlock, i), "", "", nullptr};
        net::io_context* io = &threads.Io(i);
        if (i < watched) {
            // Streams go round the watched writers: with 3 of them, streams 0, 3 and 6 watch
            // writer 0. Totals repeats this modulo, so the two must stay the same.
            const size_t w = i % watchedWriters;
            HttpWriter& writer = *writers[w];
            const ServerEndpoint& other = servers[(w + 1) % servers.size()];
            setup.target = other.target;
            setup.server = other.server;
            setup.path = writer.RecordPath();
            setup.idToken = writer.AccountOf().idToken;
            setup.writer = &writer;
            io = &writer.Io();  // its send log is read without locks
        } else {
            // Counted from the first idle stream and wrapped: with 20 watching and 3 accounts,
            // stream 24 takes account 1.
            const Account& account = accounts[(i - watched) % accounts.size()];
            setup.path = "PlayerData/" + account.localId;
            setup.idToken = account.idToken;
        }
        // ioOf and watchers grow together under one index, and are complete before the first
        // OpenNext, since the loops read them from then on.
        ioOf.push_back(io);
        watchers.push_back(std::make_unique<StreamWatcher>(*io, std::move(setup)));
    }
    resolved = std::make_shared<Countdown>(count);
    const size_t atOnce = std::min(count, static_cast<size_t>(std::max(1, options.openConcurrency)));
    for (size_t i = 0; i < atOnce; ++i) OpenNext();
    // No limit is needed here, as each watcher's own deadline resolves it. The handlers need
    // running loops, so this must not be called on a loop's thread.
    resolved->WaitUntil(Clock::time_point::max());
}

void StreamFleet::OpenNext() {
    // The atomic counter gives each index out once, whichever loop asks; an index past the end
    // just ends that chain.
    const size_t index = next.fetch_add(1);
    if (index >= watchers.size()) return;
    const auto timeout =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.openTimeoutSeconds));
    net::post(*ioOf[index], [this, index, timeout] {
        watchers[index]->Open(timeout, [this, index](const std::string& error) { Resolved(index, error); });
    });
}

void StreamFleet::Resolved(size_t index, const std::string& error) {
    if (error.empty()) {
        opened[index] = 1;
    } else {
        // Streams on different loops can fail at the same time and share this map, while each
        // `opened` element has a single writer.
        std::lock_guard lock(mutex);
        ++failures[error];
    }
    // The next opening starts before this one is counted, so when the last Done releases Open
    // there is none left to start.
    OpenNext();
    resolved->Done();
}

void StreamFleet::AwaitLastChanges(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        auto checked = std::make_shared<Countdown>(threads.Count());
        auto behind = std::make_shared<std::atomic<size_t>>(0);
        for (size_t loop = 0; loop < threads.Count(); ++loop) {
            net::io_context* io = &threads.Io(loop);
            net::post(*io, [this, io, checked, behind] {
                for (size_t i = 0; i < watched; ++i) {
                    if (ioOf[i] != io || !opened[i] || !watchers[i]->Ended().empty()) continue;
                    if (watchers[i]->LastSequence() < writers[i % watchedWriters]->Tally().lastAcknowledged) ++*behind;
                }
                checked->Done();
            });
        }
        checked->WaitUntil(Clock::time_point::max());
        if (*behind == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void StreamFleet::Stop() {
    // Shared with the posted tasks, so the counter outlives this call if a task is still inside
    // Done when the wait ends.
    auto stopped = std::make_shared<Countdown>(threads.Count());
    for (size_t loop = 0; loop < threads.Count(); ++loop) {
        net::io_context* io = &threads.Io(loop);
        net::post(*io, [this, io, stopped] {
            // One task per loop closes just the streams that belong to it. The loops must still be
            // running, or the wait below never ends.
            for (size_t i = 0; i < watchers.size(); ++i) {
                if (ioOf[i] == io) watchers[i]->Stop();
            }
            stopped->Done();
        });
    }
    stopped->WaitUntil(Clock::time_point::max());
}

StreamTotals StreamFleet::Totals() const {
    StreamTotals totals;
    totals.asked = static_cast<int>(watchers.size());
    {
        std::lock_guard lock(mutex);
        totals.failures = failures;
    }
    std::vector<int64_t> openOnWriter(writers.size(), 0);
    for (size_t i = 0; i < watchers.size(); ++i) {
        if (!opened[i]) continue;
        ++totals.open;
        const StreamWatcher& watcher = *watchers[i];
        if (!watcher.Ended().empty()) {
            ++totals.endedWhileWriting;
            if (totals.firstEnd.empty()) totals.firstEnd = watcher.Ended();
        }
        if (i < watched) {
            ++totals.watching;
            ++openOnWriter[i % watchedWriters];
            totals.notifications.Merge(watcher.Notifications());
            totals.skipped += watcher.Skipped();
            totals.outOfOrder += watcher.OutOfOrder();
        }
    }
    for (size_t w = 0; w < writers.size(); ++w) {
        totals.expectedNotifications += writers[w]->Tally().writes * openOnWriter[w];
        if (openOnWriter[w] > 0) totals.changesWritten += writers[w]->Tally().writes;
    }
    return totals;
}

}  // namespace Load
