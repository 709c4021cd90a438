/*
 * Fetch hands each request to a worker thread through a locked queue and wakes it. The worker's
 * loop answers file addresses and unsupported schemes itself and moves network requests from
 * waiting to active as slots come free. A finished transfer goes through Outcome, which gives its
 * bytes or an error, to Answer, which decodes and queues the result for the frame thread. The
 * mutex covers only what both threads touch; waiting and active belong to the worker thread until
 * it has been joined.
 */
#include "ImageDownload.h"

#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "CompletionQueue.h"
#include "DownloadedPicture.h"
#include "WebAddress.h"

namespace Engine {

namespace {

void InitCurlOnce() {
    // Process-wide by libcurl's own rules; never cleaned up, as other users may remain.
    static std::once_flag once;
    // call_once lets several ImageDownload objects be created while the global set-up runs a
    // single time, before any handle exists.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Moves from queue to queue rather than being copied; answering moves done out, so a request must
// not be answered twice.
struct Request {
    std::string address;
    std::function<void(DownloadResult)> done;
};

// One network transfer in flight; the easy handle points at its buffers.
struct Transfer {
    Request request;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy{nullptr, curl_easy_cleanup};
    std::vector<uint8_t> bytes;
    bool tooLarge = false;
    // libcurl writes its detailed message here; the buffer stays empty when it has none, and
    // Outcome then falls back to the general text for the code.
    char curlError[CURL_ERROR_SIZE] = {};
};

// libcurl calls this once for each piece that arrives. The limit is tested before appending, so
// bytes never grows past it: with 20,971,000 stored, a piece of 1,000 would pass 20,971,520 and is
// turned away.
size_t OnData(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    size_t length = size * count;
    if (transfer->bytes.size() + length > MaxImageFileBytes) {
        transfer->tooLarge = true;
        return 0;  // aborts the transfer
    }
    transfer->bytes.insert(transfer->bytes.end(), data, data + length);
    return length;
}

// What a finished network transfer brought.
FetchedBytes Outcome(Transfer& transfer, CURLcode code) {
    FetchedBytes out;
    const std::string shown = ShownAddress(transfer.request.address);
    // tooLarge is tested before the general failure case, because an abort by OnData reaches us as
    // a plain write error that would hide the real reason.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        out.error = fmt::format("the picture at {} is larger than {} bytes", shown, MaxImageFileBytes);
        return out;
    }
    if (code != CURLE_OK) {
        std::string reason = transfer.curlError[0] ? transfer.curlError : curl_easy_strerror(code);
        out.error = fmt::format("cannot download {}: {}", shown, reason);
        return out;
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    // libcurl counts a 404 as a successful transfer unless told otherwise; without this test the
    // server's error page would go to the picture decoder.
    if (status >= 400) {
        out.error = fmt::format("cannot download {}: the server answered HTTP status {}", shown, status);
        return out;
    }
    out.bytes = std::move(transfer.bytes);
    return out;
}

bool IsNetworkScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

}  // namespace

// Owns the multi handle and everything in flight; all but Add and the destructor run on its
// own thread.
class ImageDownload::Worker {
public:
    // Null, with the reason, when libcurl or the thread cannot start.
    static std::unique_ptr<Worker> Start(CompletionQueue& queue, std::shared_ptr<bool> alive, std::string& error) {
        std::unique_ptr<Worker> worker(new Worker(queue, std::move(alive)));
        if (!worker->multi) {
            error = "libcurl failed to initialise";
            return nullptr;
        }
        try {
            // Started last, once all members are constructed, because Run uses them straight away.
            // The raw pointer stays valid since the destructor joins the thread.
            worker->thread = std::thread([raw = worker.get()] { raw->Run(); });
        } catch (const std::system_error& e) {
            error = e.what();
            return nullptr;
        }
        return worker;
    }

    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        // Cuts short a poll that could otherwise sleep for up to a second before the loop sees
        // stopping.
        curl_multi_wakeup(multi);
        if (thread.joinable()) thread.join();
        // After the join nothing else touches active. libcurl wants each easy handle taken out of
        // the multi handle before it is freed, and the multi handle cleaned up last.
        for (auto& transfer : active) curl_multi_remove_handle(multi, transfer->easy.get());
        active.clear();
        curl_multi_cleanup(multi);
    }

    // False, leaving the request as it was, when the thread has ended (it failed).
    bool Add(Request& request) {
        {
            std::lock_guard lock(mutex);
            // Tested under the same lock as the push. A request therefore either enters incoming
            // before Run's failure path drains it, or is refused so that Fetch can try a new
            // worker.
            if (ended) return false;
            incoming.push_back(std::move(request));
        }
        curl_multi_wakeup(multi);
        return true;
    }

private:
    Worker(CompletionQueue& queue, std::shared_ptr<bool> alive)
        : queue(queue), alive(std::move(alive)), multi(curl_multi_init()) {}

    void Run() {
        try {
            Loop();
        } catch (const std::exception& e) {
            // Nothing is left unanswered, even when the worker itself fails.
            std::lock_guard lock(mutex);
            // From here Add refuses requests, so nothing can slip into incoming after it is
            // drained below.
            ended = true;
            for (auto& transfer : active) {
                curl_multi_remove_handle(multi, transfer->easy.get());
                waiting.push_back(std::move(transfer->request));
            }
            active.clear();
            for (auto& request : incoming) waiting.push_back(std::move(request));
            incoming.clear();
            for (auto& request : waiting)
                Answer(request, {std::nullopt,
                                 fmt::format("download of {} failed: {}", ShownAddress(request.address), e.what())});
            waiting.clear();
        }
    }

    void Loop() {
        for (;;) {
            std::deque<Request> arrived;
            {
                std::lock_guard lock(mutex);
                if (stopping) return;
                // Swapping keeps the lock short: reading and decoding local files happens without
                // it, so Add does not hold up the frame thread meanwhile.
                arrived.swap(incoming);
            }
            // Local files and refusals are answered at once; network transfers wait for a slot.
            for (Request& request : arrived) {
                const std::string scheme = AddressScheme(request.address);
                if (IsNetworkScheme(scheme)) {
                    waiting.push_back(std::move(request));
                } else if (scheme == "file") {
                    Answer(request, ReadLocalPicture(request.address));
                } else {
                    Answer(request,
                           {std::nullopt, fmt::format("cannot download \"{}\": only http, https and file addresses "
                                                      "are supported",
                                                      ShownAddress(request.address))});
                }
            }
            // With six requests waiting and none active, four begin and two stay until Finish
            // frees a slot. A Begin that fails adds nothing to active, so the next request gets
            // its turn in the same pass.
            while (!waiting.empty() && active.size() < MaxParallelTransfers) {
                Request request = std::move(waiting.front());
                waiting.pop_front();
                Begin(std::move(request));
            }
            int running = 0;
            // Moves every transfer on as far as it can go without blocking; the waiting is done by
            // the poll at the end of the round.
            curl_multi_perform(multi, &running);
            bool finished = false;
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                // The handle and result are passed by value because Finish removes the handle,
                // after which message may no longer be read.
                Finish(message->easy_handle, message->data.result);
                finished = true;
            }
            // A freed slot goes to the next waiting transfer without a pause.
            if (!finished || waiting.empty()) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }

    void Begin(Request request) {
        // On the heap because libcurl keeps pointers to the transfer and its error buffer; moving
        // the unique_ptr into active leaves both where they are.
        auto transfer = std::make_unique<Transfer>();
        transfer->request = std::move(request);
        transfer->easy.reset(curl_easy_init());
        CURL* handle = transfer->easy.get();
        if (!handle) {
            Answer(transfer->request, {std::nullopt, "cannot start a download (libcurl failed to initialise)"});
            return;
        }
        curl_easy_setopt(handle, CURLOPT_URL, transfer->request.address.c_str());
        // Redirects may not lead to file:// or other schemes.
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, TotalTimeoutSeconds);
        // Stops a file whose announced length is too large before its body arrives; when no length
        // is announced, OnData enforces the limit.
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxImageFileBytes));
        // Signals cannot serve timeouts on a worker thread.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_USERAGENT, "MealVillage");
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, transfer->curlError);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnData);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, transfer.get());
        // Only an accepted handle enters active, so everything there may later be removed from the
        // multi handle. On failure the transfer frees its handle on return.
        if (CURLMcode added = curl_multi_add_handle(multi, handle); added != CURLM_OK) {
            Answer(transfer->request,
                   {std::nullopt, fmt::format("cannot start the download of {}: {}",
                                              ShownAddress(transfer->request.address), curl_multi_strerror(added))});
            return;
        }
        active.push_back(std::move(transfer));
    }

    void Finish(CURL* handle, CURLcode code) {
        auto found = std::find_if(active.begin(), active.end(), [&](const auto& t) { return t->easy.get() == handle; });
        if (found == active.end()) return;
        // Taken out of active but kept alive to the end of this function, since Outcome still
        // reads the handle and buffers.
        std::unique_ptr<Transfer> transfer = std::move(*found);
        active.erase(found);
        curl_multi_remove_handle(multi, handle);
        Answer(transfer->request, Outcome(*transfer, code));
    }

    // Decodes here, off the frame thread, and queues the answer.
    void Answer(Request& request, FetchedBytes fetched) {
        DeliverDownload(queue, alive, std::move(request.done), DecodeDownload(request.address, std::move(fetched)));
    }

    CompletionQueue& queue;
    const std::shared_ptr<bool> alive;
    CURLM* const multi;
    std::thread thread;

    std::mutex mutex;  // guards the three below
    std::deque<Request> incoming;
    bool stopping = false;
    bool ended = false;

    // The worker thread's own.
    std::deque<Request> waiting;
    std::vector<std::unique_ptr<Transfer>> active;
};

ImageDownload::ImageDownload(CompletionQueue& queue) : queue(queue), alive(std::make_shared<bool>(true)) {
    InitCurlOnce();
}

ImageDownload::~ImageDownload() {
    *alive = false;
    // Waits for the thread. alive is already false, so answers the worker still queues in the
    // meantime count as cancelled.
    worker.reset();
}

void ImageDownload::Fetch(const std::string& address, std::function<void(DownloadResult)> done) {
    Request request{address, std::move(done)};
    std::string error;
    // A second attempt is for a worker whose thread has ended: Add refuses and leaves the request
    // intact, the worker is dropped, and the next round starts another. If none can be started, a
    // further try is pointless.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!worker) worker = Worker::Start(queue, alive, error);
        if (!worker) break;
        if (worker->Add(request)) return;
        worker.reset();  // it failed; a fresh one takes the request
    }
    DownloadResult result;
    result.error = fmt::format("cannot start the download of {}: {}", ShownAddress(address), error);
    // Even this failure goes through the queue, so done does not run inside Fetch.
    DeliverDownload(queue, alive, std::move(request.done), std::move(result));
}

}  // namespace Engine
