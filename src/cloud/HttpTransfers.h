#pragma once
// HTTP for a transport: every transfer runs on one network thread of its own, through
// libcurl's multi interface, and so does every task posted to it; the callbacks of a
// transfer run there too. A stream is a transfer that stays open and hands its bytes over as
// they come; one that has been silent for longer than its limit is ended as failed, so a
// dead connection is noticed even when no error reaches this end.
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

namespace Cloud {

struct HttpCall {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::optional<std::string> body;
    std::chrono::milliseconds timeout{30000};  // the whole transfer; streams have none
};

struct HttpAnswer {
    int status = 0;     // 0 when no answer came (see error)
    std::string error;  // why no answer came; empty when the server answered
    std::string body;   // of a stream: only when its status was not 200
    std::string etag;
    bool Answered() const { return error.empty(); }
};

class HttpTransfers {
public:
    using Id = uint64_t;
    using Task = std::function<void()>;
    using Done = std::function<void(HttpAnswer)>;

    HttpTransfers();
    // Stops first.
    ~HttpTransfers();
    HttpTransfers(const HttpTransfers&) = delete;
    HttpTransfers& operator=(const HttpTransfers&) = delete;

    // Empty when the network thread runs; otherwise why not.
    const std::string& StartError() const { return startError; }

    // Any thread: runs `task` on the network thread; ignored once stopped.
    void Post(Task task);
    // Network thread: `done` runs once, when the answer is complete or failed.
    Id Send(HttpCall call, Done done);
    // Network thread: a stream; `onBytes` gets the body of a 200 answer as it arrives, `done`
    // runs once at the end (a failure, a silence longer than `silence`, the server closing).
    Id Open(HttpCall call, std::function<void(std::string_view)> onBytes, Done done, std::chrono::milliseconds silence);
    // Network thread: ends a transfer; its `done` does not run.
    void Cancel(Id id);
    // Network thread: runs `task` on the network thread after `delay`.
    void After(std::chrono::milliseconds delay, Task task);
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
