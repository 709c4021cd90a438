#pragma once
// What every ImageDownload does alike, however its bytes travel: reading a local file,
// turning the bytes into the picture (or the reason there is none), and handing the result
// to the frame thread. Internal to the engine.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ImageDownload.h"

namespace Engine {

class CompletionQueue;

// Bytes behind an address, or why there are none.
struct FetchedBytes {
    std::optional<std::vector<uint8_t>> bytes;
    std::string error;
};

// The file of a file:// address, at most MaxImageFileBytes long.
FetchedBytes ReadLocalPicture(const std::string& address);

// The picture the bytes hold, or the error that came instead.
DownloadResult DecodeDownload(const std::string& address, FetchedBytes fetched);

// Queues done's call on the frame thread, where it runs only while `alive` holds true.
void DeliverDownload(CompletionQueue& queue, const std::shared_ptr<bool>& alive,
                     std::function<void(DownloadResult)> done, DownloadResult result);

}  // namespace Engine
