#pragma once
// The writing half of a load connection, whatever it speaks: one write in flight, the next
// sent as soon as the answer is back, each with the next sequence number, until the window
// closes, the request budget is spent or the connection fails.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "load/Connection.h"
#include "load/LatencySamples.h"

namespace Load {

// Writes sent in [measureFrom, stopAt) are measured; earlier ones warm up. A budget bounds
// the measured writes of all connections together.
struct WriteWindow {
    Clock::time_point measureFrom{};
    Clock::time_point stopAt = Clock::time_point::max();
    std::atomic<int64_t>* budget = nullptr;

    bool Measures(Clock::time_point sent) const { return sent >= measureFrom && sent < stopAt; }
};

struct WriteTally {
    LatencySamples latency;  // of the measured writes answered with success
    int64_t writes = 0;      // measured writes answered with success
    int64_t errors = 0;      // writes answered with an error or left unanswered
    std::string firstError;
    Clock::time_point lastAnswer{};
    uint64_t lastSent = 0;  // sequence numbers
    uint64_t lastAcknowledged = 0;
};

// When the recent sequence numbers were sent, for the notifications that carry them.
class SendLog {
public:
    void Record(uint64_t sequence, Clock::time_point sent) { entries[sequence % entries.size()] = {sequence, sent}; }
    std::optional<Clock::time_point> SentAt(uint64_t sequence) const {
        const Entry& entry = entries[sequence % entries.size()];
        if (entry.sequence != sequence) return std::nullopt;
        return entry.sent;
    }

private:
    struct Entry {
        uint64_t sequence = 0;
        Clock::time_point sent{};
    };
    std::array<Entry, 4096> entries{};
};

class WriteLoop {
public:
    explicit WriteLoop(net::io_context& io, uint64_t firstSequence) : io(io), nextSequence(firstSequence) {}
    virtual ~WriteLoop() = default;
    WriteLoop(const WriteLoop&) = delete;
    WriteLoop& operator=(const WriteLoop&) = delete;

    net::io_context& Io() { return io; }
    // Connects (and for the server, gets the account); ready() with an empty text on success,
    // else why not. Runs on the loop's thread.
    virtual void Prepare(std::function<void(const std::string& error)> ready) = 0;
    // Runs on the loop's thread; finished() once, after the last answer or the failure.
    void Run(const WriteWindow& window, std::function<void()> finished);
    virtual void Stop() = 0;

    // Read these on the loop's thread, or after it finished.
    const WriteTally& Tally() const { return tally; }
    const WriteWindow& Window() const { return window; }
    const SendLog& Sent() const { return sent; }
    // Why the connection ended before the window closed; empty when it did not.
    const std::string& Failure() const { return failure; }

protected:
    // Sends the write; the subclass then reports its answer or the connection's failure.
    virtual void SendWrite(uint64_t sequence) = 0;
    void Answered(bool ok, const std::string& error);
    void ConnectionFailed(const std::string& error);

private:
    void SendNext();
    void Finish();

    net::io_context& io;
    uint64_t nextSequence;
    WriteWindow window;
    WriteTally tally;
    SendLog sent;
    std::string failure;
    std::function<void()> finished;
    bool running = false;
    bool inFlight = false;
    bool measured = false;
    Clock::time_point sentAt{};
};

}  // namespace Load
