#pragma once
// Downloads a picture by address (file://, http://, https://) on a worker thread; the result
// arrives on the frame thread through the completion queue.
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
    ~ImageDownload();  // waits for downloads in flight
    void Fetch(const std::string& address, std::function<void(DownloadResult)> done);

private:
    CompletionQueue& queue;
    std::vector<std::thread> workers;
};

}  // namespace Engine
