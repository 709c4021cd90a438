/*
 * Runs HTTP requests and long-lived streams on one background thread around a libcurl multi
 * handle. Other threads hand in work through Post; each round of Run takes those tasks, fires due
 * timers, drops cancelled transfers, starts new ones, lets libcurl move bytes and passes finished
 * answers to their `done`. The mutex guards the task queue, the stop flags and the round counters,
 * but not the transfers or timers, so Send, Open, Cancel and After belong on the loop's thread,
 * inside a task or call-back. WaitForIdle and Stop are for other threads, as both wait for the
 * loop.
 */
#include "cloud/HttpTransfers.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace Cloud {
namespace {

using Clock = std::chrono::steady_clock;

// Limit for a body collected in memory, 33,554,432 bytes. The bytes of a 200 stream are passed on
// instead of collected, so it does not apply to them.
constexpr size_t maxAnswerBytes = 32 * 1024 * 1024;
// Upper bound for one sleep of the loop, so that silent streams and the busy check are looked at
// again even when no socket stirs.
constexpr std::chrono::milliseconds longestPoll{250};

void InitCurlOnce() {
    // Process-wide by libcurl's own rules; never cleaned up, as other users may remain.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* Multi(void* handle) { return static_cast<CURLM*>(handle); }

}  // namespace

// libcurl holds raw pointers to this object and to its `errorText`, so it must keep its address
// while the handle is in use; the map therefore owns it through a unique_ptr.
struct HttpTransfers::Transfer {
    Id id = 0;
    HttpCall call;
    Done done;
    Bytes onBytes;
    bool stream = false;
    std::chrono::milliseconds silence{0};
    Clock::time_point lastActivity = Clock::now();
    // True while the easy handle sits in the multi handle; only then may it be removed from there.
    bool added = false;
    bool cancelled = false;
    long status = 0;
    HttpAnswer answer;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

    // The easy handle goes first because it still refers to the header list, which libcurl leaves
    // to its caller to free.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

namespace {

// Any return value other than `length` makes libcurl abort the transfer, which then ends in Finish
// with an error. Returning 0 is how a cancelled or oversized transfer is stopped midway.
size_t OnBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<HttpTransfers::Transfer*>(context);
    const size_t length = size * count;
    if (transfer->cancelled) return 0;
    transfer->lastActivity = Clock::now();
    if (transfer->status == 0) curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &transfer->status);
    // Only a 200 stream is delivered piece by piece. The body of a refused stream is collected
    // like an ordinary answer, so that `done` can read the server's explanation.
    if (transfer->stream && transfer->status == 200) {
        if (transfer->onBytes) transfer->onBytes(std::string_view(data, length));
        // `onBytes` may itself have called Cancel, so the flag is read again after it.
        return transfer->cancelled ? 0 : length;
    }
    if (transfer->answer.body.size() + length > maxAnswerBytes) return 0;
    transfer->answer.body.append(data, length);
    return length;
}

// libcurl calls this once per header line, the status line included, which has no colon and is
// skipped. The line `ETag: "abc"` yields abc; a weak tag such as `W/"abc"` starts with W and so
// keeps its quotes.
size_t OnHeader(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<HttpTransfers::Transfer*>(context);
    const size_t length = size * count;
    transfer->lastActivity = Clock::now();
    std::string line(data, length);
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return length;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name != "etag") return length;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.erase(0, 1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    transfer->answer.etag = value;
    return length;
}

}  // namespace

HttpTransfers::HttpTransfers() {
    InitCurlOnce();
    multi = curl_multi_init();
    if (!multi) {
        startError = "libcurl failed to initialise";
        // No thread exists in this case; marking the object finished makes Post drop its tasks and
        // WaitForIdle return at once instead of waiting forever.
        finished = true;
        return;
    }
    thread = std::thread([this] { Run(); });
}

// The thread must have ended before the transfers and the multi handle go, since the loop uses
// both without a lock.
HttpTransfers::~HttpTransfers() {
    Stop();
    transfers.clear();
    if (multi) curl_multi_cleanup(Multi(multi));
}

void HttpTransfers::Post(Task task) {
    if (!task) return;
    {
        std::lock_guard lock(mutex);
        // After Stop a task is dropped without running, and the caller is not told.
        if (stopping || finished) return;
        tasks.push_back(std::move(task));
    }
    // Cuts the poll short so that the task need not wait for its timeout; a wakeup sent just
    // before the poll begins still counts.
    curl_multi_wakeup(Multi(multi));
}

// Only files the transfer; Run creates its handle later. So `done` cannot run inside this call,
// and Open can still fill in the stream's fields afterwards.
HttpTransfers::Id HttpTransfers::Send(HttpCall call, Done done) {
    auto transfer = std::make_unique<Transfer>();
    const Id id = nextId++;
    transfer->id = id;
    transfer->call = std::move(call);
    transfer->done = std::move(done);
    transfers.emplace(id, std::move(transfer));
    return id;
}

HttpTransfers::Id HttpTransfers::Open(HttpCall call, Bytes onBytes, Done done, std::chrono::milliseconds silence) {
    const Id id = Send(std::move(call), std::move(done));
    Transfer& transfer = *transfers.at(id);
    transfer.stream = true;
    transfer.onBytes = std::move(onBytes);
    transfer.silence = silence;
    return id;
}

void HttpTransfers::Cancel(Id id) {
    // Marked only: this may run inside one of the transfer's own callbacks.
    if (const auto found = transfers.find(id); found != transfers.end()) found->second->cancelled = true;
}

void HttpTransfers::After(std::chrono::milliseconds delay, Task task) {
    if (task) timers.emplace(Clock::now() + delay, std::move(task));
}

void HttpTransfers::SetBusyCheck(std::function<bool()> busy) { busyCheck = std::move(busy); }

// Waits for an idle round that began after this call. If 7 rounds have begun, round 7 may already
// have taken its tasks, so only round 8 or later counts, and it sees everything posted before.
// Open streams and pending timers do not count as busy. On the loop's own thread this would wait
// for itself.
void HttpTransfers::WaitForIdle() {
    std::unique_lock lock(mutex);
    if (finished) return;
    const uint64_t start = loopsBegun;
    curl_multi_wakeup(Multi(multi));
    idleChanged.wait(lock, [&] { return lastIdleLoop > start || finished; });
}

void HttpTransfers::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    if (multi) curl_multi_wakeup(Multi(multi));
    // Joining from a task or call-back would make the thread wait for itself, so Stop must come
    // from another thread. A second call finds nothing to join.
    if (thread.joinable()) thread.join();
    std::lock_guard lock(mutex);
    finished = true;
    idleChanged.notify_all();
}

void HttpTransfers::Finish(Transfer& transfer, int code) {
    curl_multi_remove_handle(Multi(multi), transfer.easy);
    transfer.added = false;
    HttpAnswer answer = std::move(transfer.answer);
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        answer.status = static_cast<int>(status);
    } else {
        answer.status = 0;
        answer.error = transfer.errorText[0] ? transfer.errorText : curl_easy_strerror(static_cast<CURLcode>(code));
    }
    // A stream is meant to stay open, so even an orderly end is reported as an error; the status
    // stays 200 while Answered() turns false.
    if (transfer.stream && answer.Answered() && answer.status == 200 && answer.error.empty()) {
        answer.error = "the server ended the stream";
    }
    // Erasing destroys `transfer`, so what is still needed is moved out first. `done` runs last
    // because it may call Send and change the map.
    Done done = std::move(transfer.done);
    const bool cancelled = transfer.cancelled;
    transfers.erase(transfer.id);
    if (!cancelled && done) done(std::move(answer));
}

void HttpTransfers::EndSilentStreams() {
    const auto now = Clock::now();
    std::vector<Id> silent;
    for (const auto& [id, transfer] : transfers) {
        if (transfer->stream && transfer->added && !transfer->cancelled &&
            now - transfer->lastActivity > transfer->silence) {
            silent.push_back(id);
        }
    }
    // Works from a list of ids because Finish erases entries and its `done` may add some, which
    // would upset a loop over the map itself.
    for (const Id id : silent) {
        const auto found = transfers.find(id);
        if (found == transfers.end()) continue;
        Transfer& transfer = *found->second;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(transfer.silence).count();
        // Finish prefers this text to libcurl's general one: a silence of 40000 ms gives "nothing
        // arrived for 40 s".
        snprintf(transfer.errorText, sizeof transfer.errorText, "nothing arrived for %lld s",
                 static_cast<long long>(seconds));
        Finish(transfer, CURLE_OPERATION_TIMEDOUT);
    }
}

void HttpTransfers::Run() {
    CURLM* handle = Multi(multi);
    while (true) {
        std::vector<Task> due;
        uint64_t loop = 0;
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            // The round number and the queue are taken under one lock, so a task posted before
            // this round began is certain to be in it; WaitForIdle depends on that.
            loop = ++loopsBegun;
            due.swap(tasks);
        }
        // Runs without the lock, so a task may call Post; what it posts waits for the next round.
        for (Task& task : due) task();

        // Timers that are due, in order; those they add wait for the next round.
        const auto now = Clock::now();
        std::vector<Task> fired;
        while (!timers.empty() && timers.begin()->first <= now) {
            fired.push_back(std::move(timers.begin()->second));
            timers.erase(timers.begin());
        }
        for (Task& task : fired) task();

        // Cancelled transfers leave; new ones join (never from inside libcurl's callbacks).
        std::vector<Id> gone;
        for (auto& [id, transfer] : transfers) {
            if (transfer->cancelled) gone.push_back(id);
        }
        for (const Id id : gone) {
            Transfer& transfer = *transfers.at(id);
            if (transfer.added) curl_multi_remove_handle(handle, transfer.easy);
            transfers.erase(id);
        }
        for (auto& [id, transfer] : transfers) {
            if (transfer->added) continue;
            Transfer& t = *transfer;
            t.easy = curl_easy_init();
            if (!t.easy) continue;
            const HttpCall& call = t.call;
            curl_easy_setopt(t.easy, CURLOPT_URL, call.url.c_str());
            // Keeps libcurl from using signals for its timeouts, which is not sound in a program
            // with several threads.
            curl_easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(t.easy, CURLOPT_PRIVATE, &t);
            curl_easy_setopt(t.easy, CURLOPT_ERRORBUFFER, t.errorText);
            curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, OnBody);
            curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
            curl_easy_setopt(t.easy, CURLOPT_HEADERFUNCTION, OnHeader);
            curl_easy_setopt(t.easy, CURLOPT_HEADERDATA, &t);
            curl_easy_setopt(t.easy, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
            curl_easy_setopt(t.easy, CURLOPT_TCP_KEEPALIVE, 1L);
            curl_easy_setopt(t.easy, CURLOPT_TCP_KEEPIDLE, 10L);
            curl_easy_setopt(t.easy, CURLOPT_TCP_KEEPINTVL, 5L);
            // A stream has no limit on its total time; EndSilentStreams watches it by the gap
            // since the last bytes.
            if (!t.stream) curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(call.timeout.count()));
            if (call.method != "GET") curl_easy_setopt(t.easy, CURLOPT_CUSTOMREQUEST, call.method.c_str());
            if (call.body) {
                // The explicit size lets a body contain zero bytes. libcurl does not copy the data
                // given next, so it has to stay in `t.call` until the transfer ends.
                curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body->size()));
                curl_easy_setopt(t.easy, CURLOPT_POSTFIELDS, call.body->data());
            }
            for (const std::string& header : call.headers) t.headers = curl_slist_append(t.headers, header.c_str());
            // No "100 continue" round trip before a body.
            t.headers = curl_slist_append(t.headers, "Expect:");
            curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.headers);
            t.lastActivity = Clock::now();
            if (curl_multi_add_handle(handle, t.easy) == CURLM_OK) t.added = true;
        }
        // Easy handles that could not be made or added fail now.
        std::vector<Id> broken;
        for (auto& [id, transfer] : transfers) {
            if (!transfer->added) broken.push_back(id);
        }
        // A `done` called here may file new transfers; they are not in `broken` and are started in
        // the next round.
        for (const Id id : broken) {
            const auto found = transfers.find(id);
            if (found == transfers.end()) continue;
            Done done = std::move(found->second->done);
            transfers.erase(found);
            if (done) done(HttpAnswer{0, "libcurl could not start the transfer", "", ""});
        }

        int running = 0;
        curl_multi_perform(handle, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(handle, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // The result is read before Finish removes the handle, after which `message` is no
            // longer valid.
            if (transfer) Finish(*transfer, message->data.result);
        }
        EndSilentStreams();

        bool busy = false;
        bool waiting = false;  // work that cannot wait for the poll
        for (const auto& [id, transfer] : transfers) {
            if (!transfer->stream) busy = true;
            if (!transfer->added || transfer->cancelled) waiting = true;
        }
        if (busyCheck && busyCheck()) busy = true;
        std::chrono::milliseconds timeout = longestPoll;
        if (!timers.empty()) {
            const auto untilTimer =
                std::chrono::duration_cast<std::chrono::milliseconds>(timers.begin()->first - Clock::now());
            // The cast cuts fractions, so 3.7 ms becomes 3 and the added one makes it 4; otherwise
            // the loop would wake too early and spin. An overdue timer gives 0, and one 900 ms
            // away gives 250.
            timeout = std::clamp(untilTimer + std::chrono::milliseconds(1), std::chrono::milliseconds(0), longestPoll);
        }
        {
            std::lock_guard lock(mutex);
            // Looked at under the same lock that publishes the idle round, so a task posted during
            // this round keeps it from counting as idle.
            if (!tasks.empty()) waiting = true;
            if (!waiting && !busy) {
                lastIdleLoop = loop;
                idleChanged.notify_all();
            }
        }
        if (waiting) timeout = std::chrono::milliseconds(0);
        curl_multi_poll(handle, nullptr, 0, static_cast<int>(timeout.count()), nullptr);
    }
    // Transfers still open when the loop stops are discarded without their `done` being called.
    for (auto& [id, transfer] : transfers) {
        if (transfer->added) curl_multi_remove_handle(handle, transfer->easy);
    }
    transfers.clear();
}

}  // namespace Cloud
