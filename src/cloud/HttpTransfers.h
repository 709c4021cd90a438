#pragma once
// HTTP for a transport on the host, over libcurl's multi interface: every transfer runs on
// one network thread of its own, and so does every task posted to it; the call-backs of a
// transfer or a timer run there too, so it is the link (HttpLink.h) of a protocol client
// that lives on that thread. A stream is a transfer that stays open and hands its bytes
// over as they come; one that has been silent for longer than its limit is ended as
// failed, so a dead connection is noticed even when no error reaches this end.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cloud/HttpLink.h"

namespace Cloud {

class HttpTransfers : public HttpLink {
public:
    HttpTransfers();
    // Stops first.
    ~HttpTransfers() override;
    HttpTransfers(const HttpTransfers&) = delete;
    HttpTransfers& operator=(const HttpTransfers&) = delete;

    // Empty when the network thread runs; otherwise why not.
    const std::string& StartError() const { return startError; }

    // Any thread: runs `task` on the network thread; ignored once stopped.
    void Post(Task task);
    // Network thread: `done` runs once, when the answer is complete or failed.
    Id Send(HttpCall call, Done done) override;
    // Network thread: a stream; `onBytes` gets the body of a 200 answer as it arrives, `done`
    // runs once at the end (a failure, a silence longer than `silence`, the server closing).
    Id Open(HttpCall call, Bytes onBytes, Done done, std::chrono::milliseconds silence) override;
    // Network thread: ends a transfer; its `done` does not run.
    void Cancel(Id id) override;
    // Network thread: runs `task` on the network thread after `delay`.
    void After(std::chrono::milliseconds delay, Task task) override;
    // Network thread: what the owner counts as work in progress, for WaitForIdle.
    void SetBusyCheck(std::function<bool()> busy);

    // Any thread but the network thread: blocks until no task waits and the busy check
    // says nothing is in progress, checked after every task posted before the call ran.
    void WaitForIdle();
    // Any thread but the network thread: ends the thread; what is in flight is dropped.
    void Stop();

    struct Transfer;

private:
    void Run();
    void Finish(Transfer& transfer, int code);
    void EndSilentStreams();

    void* multi = nullptr;
    std::string startError;
    std::thread thread;

    std::mutex mutex;
    std::condition_variable idleChanged;
    std::vector<Task> tasks;
    bool stopping = false;
    bool finished = false;
    uint64_t loopsBegun = 0;
    uint64_t lastIdleLoop = 0;

    // Network thread only.
    std::map<Id, std::unique_ptr<Transfer>> transfers;
    std::multimap<std::chrono::steady_clock::time_point, Task> timers;
    std::function<bool()> busyCheck;
    Id nextId = 1;
};

}  // namespace Cloud
