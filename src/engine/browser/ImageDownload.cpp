// Picture downloads in the browser: the page's own HTTP requests (same-origin rules and all),
// at most MaxParallelTransfers at once; local files are those of the page's file system.
// There is no thread: the browser calls back on the frame thread, between frames, and the
// answer still goes through the completion queue so that it arrives as on the host.
#include "engine/ImageDownload.h"

#include <emscripten/eventloop.h>
#include <emscripten/wget.h>

#include <algorithm>
#include <deque>
#include <vector>

#include <fmt/format.h>

#include "engine/DownloadedPicture.h"
#include "engine/WebAddress.h"

namespace Engine {

namespace {

struct Request {
    std::string address;
    std::function<void(DownloadResult)> done;
};

}  // namespace

// Moves web requests from waiting to active, and ends each in Finish, which answers it and fills
// the free place. Loading, an error, excess size or the timeout can end a transfer. Local files
// and refused schemes are answered straight from Add and take up no place.
class ImageDownload::Worker {
public:
    Worker(CompletionQueue& queue, std::shared_ptr<bool> alive) : queue(queue), alive(std::move(alive)) {}

    // Transfers still active are aborted without an answer, since their callbacks hold raw
    // pointers into this worker. Requests still waiting are dropped the same way.
    ~Worker() {
        for (auto& transfer : active) Cancel(*transfer);
    }

    void Add(Request request) {
        const std::string scheme = AddressScheme(request.address);
        if (scheme == "http" || scheme == "https") {
            // Queued even when a place is free, so that requests start in the order they were
            // added.
            waiting.push_back(std::move(request));
            StartWaiting();
        } else if (scheme == "file") {
            Answer(request, ReadLocalPicture(request.address));
        } else {
            Answer(request, {std::nullopt, fmt::format("cannot download \"{}\": only http, https and file addresses "
                                                       "are supported",
                                                       ShownAddress(request.address))});
        }
    }

private:
    // Its address is the context the browser hands back to the callbacks, so it is held by
    // unique_ptr and stays put when the active list grows. A handle or timer of 0 means there is
    // none to cancel.
    struct Transfer {
        Worker* owner = nullptr;
        Request request;
        int handle = 0;
        long timer = 0;
    };

    void StartWaiting() {
        while (!waiting.empty() && active.size() < MaxParallelTransfers) {
            auto transfer = std::make_unique<Transfer>();
            transfer->owner = this;
            transfer->request = std::move(waiting.front());
            waiting.pop_front();
            Transfer* raw = transfer.get();
            active.push_back(std::move(transfer));
            // The argument 1 after the context lets Emscripten free the received buffer once
            // OnLoad returns.
            raw->handle = emscripten_async_wget2_data(raw->request.address.c_str(), "GET", "", raw, 1, OnLoad, OnError,
                                                      OnProgress);
            // The timer takes milliseconds, hence the factor: 30 seconds would be 30000. It covers
            // the whole transfer, not just the wait for a first byte.
            raw->timer = static_cast<long>(
                emscripten_set_timeout(OnTimeout, static_cast<double>(TotalTimeoutSeconds) * 1000, raw));
        }
    }

    static void OnLoad(unsigned, void* context, void* data, unsigned size) {
        auto* transfer = static_cast<Transfer*>(context);
        FetchedBytes fetched;
        // Checked again on the full size, as progress reports need not have caught it. A picture
        // of exactly MaxImageFileBytes is accepted.
        if (size > MaxImageFileBytes) {
            fetched.error = TooLarge(*transfer);
        } else {
            const auto* bytes = static_cast<const uint8_t*>(data);
            // Copied because the buffer does not outlive this callback.
            fetched.bytes = std::vector<uint8_t>(bytes, bytes + size);
        }
        transfer->owner->Finish(transfer, std::move(fetched));
    }

    static void OnError(unsigned, void* context, int status, const char* statusText) {
        auto* transfer = static_cast<Transfer*>(context);
        const std::string shown = ShownAddress(transfer->request.address);
        FetchedBytes fetched;
        if (status >= 400) {
            fetched.error = fmt::format("cannot download {}: the server answered HTTP status {}", shown, status);
        } else {
            // The browser tells no more about a refused or unreachable address.
            fetched.error = fmt::format("cannot download {}: {}", shown,
                                        statusText && *statusText ? statusText : "the request failed");
        }
        transfer->owner->Finish(transfer, std::move(fetched));
    }

    static void OnProgress(unsigned, void* context, int loaded, int) {
        auto* transfer = static_cast<Transfer*>(context);
        // The negative test comes first: cast to size_t, -1 would become a huge number and count
        // as too large.
        if (loaded < 0 || static_cast<size_t>(loaded) <= MaxImageFileBytes) return;
        transfer->owner->Cancel(*transfer);
        // The error text is built before Finish runs, which destroys the transfer; nothing may
        // touch it afterwards.
        transfer->owner->Finish(transfer, {std::nullopt, TooLarge(*transfer)});
    }

    static void OnTimeout(void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        // This timer has just fired, so its id is forgotten and Cancel has only the request left
        // to abort.
        transfer->timer = 0;
        transfer->owner->Cancel(*transfer);
        transfer->owner->Finish(
            transfer, {std::nullopt, fmt::format("cannot download {}: no answer within {} seconds",
                                                 ShownAddress(transfer->request.address), TotalTimeoutSeconds)});
    }

    static std::string TooLarge(const Transfer& transfer) {
        return fmt::format("the picture at {} is larger than {} bytes", ShownAddress(transfer.request.address),
                           MaxImageFileBytes);
    }

    // An aborted request calls back no more.
    static void Cancel(Transfer& transfer) {
        // Both ids are zeroed after use, which makes a second Cancel do nothing.
        if (transfer.handle) emscripten_async_wget2_abort(transfer.handle);
        transfer.handle = 0;
        if (transfer.timer) emscripten_clear_timeout(transfer.timer);
        transfer.timer = 0;
    }

    void Finish(Transfer* transfer, FetchedBytes fetched) {
        auto found = std::find_if(active.begin(), active.end(), [&](const auto& t) { return t.get() == transfer; });
        if (found == active.end()) return;
        // Taken out of the list before erasing, so that the request lives until it is answered and
        // is freed on return.
        std::unique_ptr<Transfer> owned = std::move(*found);
        active.erase(found);
        // A timer left running would call OnTimeout with a pointer to a freed transfer.
        if (owned->timer) emscripten_clear_timeout(owned->timer);
        Answer(owned->request, std::move(fetched));
        StartWaiting();
    }

    // Decodes at once, on the calling thread, and hands the result to the queue. The callback is
    // moved out, so a request can be answered only once.
    void Answer(Request& request, FetchedBytes fetched) {
        DeliverDownload(queue, alive, std::move(request.done), DecodeDownload(request.address, std::move(fetched)));
    }

    CompletionQueue& queue;
    // Shared with ImageDownload, whose destructor sets it to false, and passed along with each
    // answer.
    const std::shared_ptr<bool> alive;
    std::deque<Request> waiting;
    std::vector<std::unique_ptr<Transfer>> active;
};

ImageDownload::ImageDownload(CompletionQueue& queue) : queue(queue), alive(std::make_shared<bool>(true)) {}

ImageDownload::~ImageDownload() {
    *alive = false;
    // The flag is already false when the worker goes, so answers still in the queue can tell that
    // their owner is gone.
    worker.reset();
}

void ImageDownload::Fetch(const std::string& address, std::function<void(DownloadResult)> done) {
    // The worker is made at the first fetch and then kept, so the limit on parallel transfers
    // holds across all fetches of this object.
    if (!worker) worker = std::make_unique<Worker>(queue, alive);
    worker->Add(Request{address, std::move(done)});
}

}  // namespace Engine
