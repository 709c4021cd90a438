/*
 * Keeps one write in flight: SendNext calls the subclass's SendWrite, and the subclass's Answered
 * leads back to SendNext. The window, the budget or a failed connection leads to Finish, which
 * calls `finished` once per Run.
 */
#include "load/WriteLoop.h"

namespace Load {

void WriteLoop::Run(const WriteWindow& givenWindow, std::function<void()> givenFinished) {
    window = givenWindow;
    finished = std::move(givenFinished);
    running = true;
    // The connection may have failed before the run began; finishing at once spares the caller the
    // wait.
    if (!failure.empty()) {
        Finish();
        return;
    }
    SendNext();
}

void WriteLoop::SendNext() {
    if (!running) return;
    const Clock::time_point now = Clock::now();
    if (now >= window.stopAt) {
        Finish();
        return;
    }
    measured = window.Measures(now);
    // fetch_sub returns the old value: with 1 left, the first connection gets 1 and sends, the
    // next gets 0 and finishes. Warm-up writes take nothing.
    if (measured && window.budget && window.budget->fetch_sub(1) <= 0) {
        Finish();
        return;
    }
    const uint64_t sequence = nextSequence++;
    sentAt = now;
    // Logged before sending, as the notification may arrive before the answer.
    sent.Record(sequence, now);
    tally.lastSent = sequence;
    inFlight = true;
    SendWrite(sequence);
}

void WriteLoop::Answered(bool ok, const std::string& error) {
    if (!inFlight) return;
    inFlight = false;
    const Clock::time_point now = Clock::now();
    if (ok) {
        tally.lastAcknowledged = tally.lastSent;
        if (measured) {
            ++tally.writes;
            tally.latency.Add(now - sentAt);
            tally.lastAnswer = now;
        }
    } else {
        ++tally.errors;
        if (tally.firstError.empty()) tally.firstError = error;
    }
    SendNext();
}

void WriteLoop::ConnectionFailed(const std::string& error) {
    if (failure.empty()) failure = error;
    if (inFlight) {
        inFlight = false;
        ++tally.errors;
        if (tally.firstError.empty()) tally.firstError = "no answer: " + error;
    }
    Finish();
}

void WriteLoop::Finish() {
    if (!running) return;
    running = false;
    std::function<void()> done = std::move(finished);
    finished = nullptr;
    if (done) done();
}

}  // namespace Load
