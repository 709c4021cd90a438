#pragma once
// Downloads a picture by address (file://, http://, https://) on a worker thread; the result
// arrives on the frame thread through the completion queue. Fetch and the destructor belong
// to the frame thread.
//
// Every Fetch ends in exactly one call of done, on the frame thread, unless the ImageDownload
// is destroyed first: destruction cancels downloads in flight and waits for their threads,
// and their done is not called.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "CompletionQueue.h"
#include "ImageCodec.h"

namespace Engine {

struct DownloadResult {
    std::optional<Picture> picture;
    std::string error;  // empty on success
};

class ImageDownload {
public:
    explicit ImageDownload(CompletionQueue& queue);
    ~ImageDownload();  // cancels and waits for downloads in flight
    ImageDownload(const ImageDownload&) = delete;
    ImageDownload& operator=(const ImageDownload&) = delete;

    void Fetch(const std::string& address, std::function<void(DownloadResult)> done);

    static constexpr long ConnectTimeoutSeconds = 10;
    static constexpr long TotalTimeoutSeconds = 30;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void JoinFinished();
    CompletionQueue& queue;
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::list<Worker> workers;
};

// The bytes behind an address (no decoding); error set on failure. Blocking; any thread.
// cancel, when given, aborts a network transfer once it turns true.
std::optional<std::vector<uint8_t>> FetchBytes(const std::string& address, std::string& error,
                                               const std::atomic<bool>* cancel = nullptr);
// The local path of a file:// address: percent escapes decoded, host empty or "localhost".
std::optional<std::string> LocalPathOfFileAddress(const std::string& address, std::string& error);

}  // namespace Engine
