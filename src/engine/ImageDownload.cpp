#include "ImageDownload.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>
#include <mutex>

#include <fmt/format.h>

namespace Engine {

namespace {

void InitCurlOnce() {
    // Process-wide by libcurl's own rules; never cleaned up, as other users may remain.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

// The address as it may appear in an error text: without credentials, query or fragment,
// which for storage download links carry access tokens.
std::string Shown(const std::string& address) {
    std::string out = address.substr(0, address.find_first_of("?#"));
    auto schemeEnd = out.find("://");
    if (schemeEnd != std::string::npos) {
        auto hostStart = schemeEnd + 3;
        auto hostEnd = out.find('/', hostStart);
        auto at = out.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
        if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
    }
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Transfer {
    std::vector<uint8_t> bytes;
    bool tooLarge = false;
    const std::atomic<bool>* cancel = nullptr;
};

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

int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(context);
    return transfer->cancel && transfer->cancel->load() ? 1 : 0;
}

std::optional<std::vector<uint8_t>> FetchHttp(const std::string& address, std::string& error,
                                              const std::atomic<bool>* cancel) {
    InitCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        error = "cannot start a download (libcurl failed to initialise)";
        return std::nullopt;
    }
    Transfer transfer;
    transfer.cancel = cancel;
    char curlError[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    // Redirects may not lead to file:// or other schemes.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, ImageDownload::ConnectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, ImageDownload::TotalTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxImageFileBytes));
    // Signals cannot serve timeouts on worker threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "MealVillage");
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = curl_easy_perform(handle);
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        error = fmt::format("the picture at {} is larger than {} bytes", Shown(address), MaxImageFileBytes);
        return std::nullopt;
    }
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        error = "download cancelled";
        return std::nullopt;
    }
    if (code != CURLE_OK) {
        std::string reason = curlError[0] ? curlError : curl_easy_strerror(code);
        error = fmt::format("cannot download {}: {}", Shown(address), reason);
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) {
        error = fmt::format("cannot download {}: the server answered HTTP status {}", Shown(address), status);
        return std::nullopt;
    }
    return std::move(transfer.bytes);
}

std::optional<std::vector<uint8_t>> ReadLocal(const std::string& address, std::string& error) {
    auto path = LocalPathOfFileAddress(address, error);
    if (!path) return std::nullopt;
    std::error_code ec;
    auto size = std::filesystem::file_size(*path, ec);
    if (ec) {
        error = fmt::format("cannot read {}: {}", *path, ec.message());
        return std::nullopt;
    }
    if (size > MaxImageFileBytes) {
        error = fmt::format("the picture {} is larger than {} bytes", *path, MaxImageFileBytes);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(*path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = fmt::format("cannot read {}", *path);
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::optional<std::string> LocalPathOfFileAddress(const std::string& address, std::string& error) {
    constexpr std::string_view prefix = "file://";
    if (!StartsWithNoCase(address, prefix)) {
        error = fmt::format("{} is not a file:// address", Shown(address));
        return std::nullopt;
    }
    std::string rest = address.substr(prefix.size());
    auto slash = rest.find('/');
    std::string host = Lower(rest.substr(0, slash));
    if (!host.empty() && host != "localhost") {
        error = fmt::format("{} names the host \"{}\"; only local files can be read", Shown(address), host);
        return std::nullopt;
    }
    if (slash == std::string::npos) {
        error = fmt::format("{} holds no file path", Shown(address));
        return std::nullopt;
    }
    std::string path;
    for (size_t i = slash; i < rest.size(); ++i) {
        int high = -1, low = -1;
        if (rest[i] == '%' && i + 2 < rest.size() &&
            (high = HexValue(rest[i + 1])) >= 0 && (low = HexValue(rest[i + 2])) >= 0) {
            char decoded = static_cast<char>(high * 16 + low);
            if (decoded == '\0') {
                error = fmt::format("{} holds an escaped NUL character", Shown(address));
                return std::nullopt;
            }
            path += decoded;
            i += 2;
        } else {
            // A '%' that starts no escape is taken as it is: paths are often pasted unescaped.
            path += rest[i];
        }
    }
    return path;
}

std::optional<std::vector<uint8_t>> FetchBytes(const std::string& address, std::string& error,
                                               const std::atomic<bool>* cancel) {
    if (StartsWithNoCase(address, "file://")) return ReadLocal(address, error);
    if (StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://"))
        return FetchHttp(address, error, cancel);
    error = fmt::format("cannot download \"{}\": only http, https and file addresses are supported",
                        Shown(address));
    return std::nullopt;
}

ImageDownload::ImageDownload(CompletionQueue& queue)
    : queue(queue), cancelled(std::make_shared<std::atomic<bool>>(false)) {
    InitCurlOnce();
}

ImageDownload::~ImageDownload() {
    cancelled->store(true);
    for (auto& worker : workers)
        if (worker.thread.joinable()) worker.thread.join();
}

void ImageDownload::JoinFinished() {
    for (auto it = workers.begin(); it != workers.end();) {
        if (it->finished->load()) {
            it->thread.join();
            it = workers.erase(it);
        } else {
            ++it;
        }
    }
}

void ImageDownload::Fetch(const std::string& address, std::function<void(DownloadResult)> done) {
    JoinFinished();
    auto callback = std::make_shared<std::function<void(DownloadResult)>>(std::move(done));
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The worker reaches only the queue and shared flags: never this object.
    auto work = [&queue = queue, cancelled = cancelled, finished, address, callback] {
        DownloadResult result;
        try {
            std::string error;
            auto bytes = FetchBytes(address, error, cancelled.get());
            if (bytes) {
                std::string decodeError;
                result.picture = DecodeImage(*bytes, &decodeError);
                if (!result.picture)
                    error = fmt::format("the data at {} is not a usable picture: {}", Shown(address), decodeError);
            }
            result.error = error;
        } catch (const std::exception& e) {
            result.picture.reset();
            result.error = fmt::format("download of {} failed: {}", Shown(address), e.what());
        }
        if (!cancelled->load() && *callback)
            queue.Post([callback, result = std::move(result)]() mutable { (*callback)(std::move(result)); });
        finished->store(true);
    };
    try {
        workers.push_back({std::thread(std::move(work)), finished});
    } catch (const std::system_error& e) {
        DownloadResult result;
        result.error = fmt::format("cannot start the download of {}: {}", Shown(address), e.what());
        if (*callback)
            queue.Post([callback, result = std::move(result)]() mutable { (*callback)(std::move(result)); });
    }
}

}  // namespace Engine
