/*
 * Takes a picture from address to callback in three steps: read the bytes, decode them, queue the
 * result. Errors travel as text inside the results, so a failed read passes through DecodeDownload
 * unchanged and reaches the same callback as a picture.
 */
#include "DownloadedPicture.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "CompletionQueue.h"
#include "WebAddress.h"

namespace Engine {

FetchedBytes ReadLocalPicture(const std::string& address) {
    FetchedBytes out;
    auto path = LocalPathOfFileAddress(address, out.error);
    if (!path) return out;
    std::error_code ec;
    auto size = std::filesystem::file_size(*path, ec);
    if (ec) {
        out.error = fmt::format("cannot read {}: {}", *path, ec.message());
        return out;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > MaxImageFileBytes) {
        out.error = fmt::format("the picture {} is larger than {} bytes", *path, MaxImageFileBytes);
        return out;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(*path, std::ios::binary);
    // A read that comes up short, for example because the file shrank after its size was taken,
    // counts as a failure, so no partly filled buffer is passed on.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        out.error = fmt::format("cannot read {}", *path);
        return out;
    }
    out.bytes = std::move(bytes);
    return out;
}

DownloadResult DecodeDownload(const std::string& address, FetchedBytes fetched) {
    DownloadResult result;
    result.error = std::move(fetched.error);
    if (fetched.bytes) {
        std::string decodeError;
        result.picture = DecodeImage(*fetched.bytes, &decodeError);
        if (!result.picture)
            result.error =
                fmt::format("the data at {} is not a usable picture: {}", ShownAddress(address), decodeError);
    }
    return result;
}

void DeliverDownload(CompletionQueue& queue, const std::shared_ptr<bool>& alive,
                     std::function<void(DownloadResult)> done, DownloadResult result) {
    if (!done) return;
    // The flag is read when the task runs, not when it is queued, so an owner that clears it in
    // between gets no call. The lambda is mutable because it moves the result out.
    queue.Post([alive, done = std::move(done), result = std::move(result)]() mutable {
        if (*alive) done(std::move(result));
    });
}

}  // namespace Engine
