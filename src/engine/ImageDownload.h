#pragma once
// Downloads a picture by address (file://, http://, https://) on one worker thread, which
// runs up to MaxParallelTransfers network transfers at once and queues the rest; the result
// arrives on the frame thread through the completion queue. Fetch and the destructor belong
// to the frame thread.
//
// Every Fetch ends in exactly one call of done, on the frame thread, unless the ImageDownload
// is destroyed first: destruction cancels the downloads in flight and waits for the worker,
// and their done is not called, not even for answers already queued.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ImageCodec.h"

namespace Engine {

class CompletionQueue;

struct DownloadResult {
    std::optional<Picture> picture;
    std::string error;  // empty on success
};

class ImageDownload {
public:
    explicit ImageDownload(CompletionQueue& queue);
    ~ImageDownload();
    ImageDownload(const ImageDownload&) = delete;
    ImageDownload& operator=(const ImageDownload&) = delete;

    void Fetch(const std::string& address, std::function<void(DownloadResult)> done);

    // A transfer's clock starts when it leaves the queue, so waiting never counts against it.
    static constexpr long ConnectTimeoutSeconds = 10;
    static constexpr long TotalTimeoutSeconds = 30;
    static constexpr size_t MaxParallelTransfers = 4;

private:
    class Worker;
    CompletionQueue& queue;
    std::shared_ptr<bool> alive;     // false once destruction began; read on the frame thread only
    std::unique_ptr<Worker> worker;  // started by the first Fetch
};

}  // namespace Engine
