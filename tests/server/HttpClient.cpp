/*
 * Gives the server tests two kinds of client: one on libcurl and one on bare sockets. Http carries
 * out a single request and collects its answer; Get, Put and Post only fill in its call.
 * EventStreamReader keeps a transfer running on a thread of its own, whose callbacks cut the
 * incoming bytes into events, while the test's thread waits for them; one mutex guards what both
 * sides touch, and a condition variable wakes the waiting side. The Raw functions send bytes
 * exactly as given, for requests that libcurl would not produce.
 */
#include "HttpClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

// libcurl passes back the pointer set as WRITEDATA, which must be a std::string. Returning any
// number but the one received would make it abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Called for one header line at a time. Names are stored in lower case, so "ETag: abc" is found as
// "etag" with the value "abc". Lines without a colon, such as the status line and the blank line
// at the end, are skipped, and a repeated header keeps its last value.
size_t CollectHeader(char* data, size_t size, size_t count, void* out) {
    const std::string line(data, size * count);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        (*static_cast<std::map<std::string, std::string>*>(out))[name] = value;
    }
    return size * count;
}

// libcurl copies each text into the list, so the vector need not live on. The caller frees the
// list; no headers give a null list, which libcurl accepts.
curl_slist* HeaderList(const std::vector<std::string>& headers) {
    curl_slist* list = nullptr;
    for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
    return list;
}

}  // namespace

// One request with a limit of ten seconds overall. The status is filled in only if the transfer
// completes; otherwise the error holds libcurl's text for the failure.
HttpResponse Http(const HttpCall& call) {
    HttpResponse response;
    CURL* curl = curl_easy_init();
    curl_slist* headers = HeaderList(call.headers);
    curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
    // Setting the method's name alone is not enough: libcurl would go on to wait for the body that
    // the answer's length announces.
    if (call.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    // POST and PUT send a body even when it is empty, so that a length of zero is stated. libcurl
    // does not copy the bytes, so the call must live until the transfer is over, and the explicit
    // size lets a body contain zero bytes.
    if (!call.body.empty() || call.method == "POST" || call.method == "PUT") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    // Keeps libcurl from using signals for its timeouts, which would not go with tests that make
    // requests from several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!call.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, call.caFile.c_str());
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    } else {
        response.error = curl_easy_strerror(code);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return response;
}

HttpResponse Get(const std::string& url, std::vector<std::string> headers) {
    return Http(HttpCall{"GET", url, "", std::move(headers), ""});
}

HttpResponse Put(const std::string& url, const std::string& body, std::vector<std::string> headers) {
    return Http(HttpCall{"PUT", url, body, std::move(headers), ""});
}

HttpResponse Post(const std::string& url, const std::string& body, std::vector<std::string> headers) {
    // Without this libcurl would label the body as form data. Any header from the caller replaces
    // the default, so a caller with headers of its own must name the content type too.
    if (headers.empty()) headers.push_back("Content-Type: application/json");
    return Http(HttpCall{"POST", url, body, std::move(headers), ""});
}

EventStreamReader::EventStreamReader(const std::string& url, std::string caFile) {
    // The thread takes copies of the address and the CA file, as it outlives the constructor's
    // arguments.
    thread = std::thread([this, url, caFile] {
        CURL* curl = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, "Accept: text/event-stream");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 60000L);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        // libcurl calls this regularly even when no data arrives, and a result other than 0 aborts
        // the transfer. This is how the destructor ends a stream the server keeps open; it needs
        // NOPROGRESS switched off.
        curl_easy_setopt(
            curl, CURLOPT_XFERINFOFUNCTION, +[](void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                auto* reader = static_cast<EventStreamReader*>(self);
                std::lock_guard lock(reader->mutex);
                return reader->stopping ? 1 : 0;
            });
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_perform(curl);
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        // The status is published together with the end of the transfer, so it is meaningful only
        // once WaitEnded has returned true.
        std::lock_guard lock(mutex);
        status = code;
        ended = true;
        changed.notify_all();
    });
}

// The lock must be released before the join, because the thread needs the mutex in its callbacks
// and once more at its end.
EventStreamReader::~EventStreamReader() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    thread.join();
}

// Data comes in pieces that may split an event, so they are appended to what is pending and only
// complete events are taken out. The lock is held across Parse, which takes none itself.
size_t EventStreamReader::OnData(char* data, size_t size, size_t count, void* self) {
    auto* reader = static_cast<EventStreamReader*>(self);
    std::lock_guard lock(reader->mutex);
    reader->pending.append(data, size * count);
    reader->Parse();
    reader->changed.notify_all();
    return size * count;
}

size_t EventStreamReader::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* reader = static_cast<EventStreamReader*>(self);
    std::map<std::string, std::string> one;
    CollectHeader(data, size, count, &one);
    std::lock_guard lock(reader->mutex);
    if (const auto found = one.find("content-type"); found != one.end()) reader->contentType = found->second;
    return size * count;
}

// A blank line ends an event; what follows the last one stays pending. For "event: put", a newline
// and "data: {}", the lines start at 0 and 11, and the missing last newline counts as the block's
// end at 19, which stops the loop at 20. Of several data lines in one event only the last is kept.
void EventStreamReader::Parse() {
    for (size_t end = pending.find("\n\n"); end != std::string::npos; end = pending.find("\n\n")) {
        const std::string block = pending.substr(0, end);
        pending.erase(0, end + 2);
        StreamEvent event;
        size_t start = 0;
        while (start <= block.size()) {
            const size_t newline = std::min(block.find('\n', start), block.size());
            const std::string line = block.substr(start, newline - start);
            if (line.starts_with("event: ")) event.name = line.substr(7);
            if (line.starts_with("data: ")) event.data = line.substr(6);
            start = newline + 1;
        }
        events.push_back(std::move(event));
    }
}

// Events are kept and counted off by an index, so those that came before the stream ended can
// still be taken afterwards. Empty means that the time ran out or that the stream ended with
// nothing left.
std::optional<StreamEvent> EventStreamReader::Next(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, timeout, [&] { return taken < events.size() || ended; });
    if (taken < events.size()) return events[taken++];
    return std::nullopt;
}

// Events with other names are taken and dropped, so a later call cannot find them. The deadline
// covers the whole search: after 300 ms spent on a keep-alive, a limit of 1000 leaves 700 for the
// next wait.
std::optional<StreamEvent> EventStreamReader::NextNamed(const std::string& name, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        std::optional<StreamEvent> event = Next(left);
        if (!event) return std::nullopt;
        if (event->name == name) return event;
    }
}

bool EventStreamReader::WaitEnded(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return ended; });
}

long EventStreamReader::Status() {
    std::lock_guard lock(mutex);
    return status;
}

std::string EventStreamReader::ContentType() {
    std::lock_guard lock(mutex);
    return contentType;
}

// Binding first lets a test choose the local address its connection comes from; the local port
// stays 0, so the system picks one. Returns -1 on failure, otherwise a socket the caller must
// close.
int RawConnect(uint16_t port, const std::string& fromAddress) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, fromAddress.c_str(), &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool RawSend(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // May take only part of the bytes, hence the loop. MSG_NOSIGNAL turns writing to a closed
        // connection into an error result; otherwise SIGPIPE could end the whole test program.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Collects bytes until the peer closes or the time is up, so on a connection that stays open it
// takes the full timeout. What has arrived is returned either way; closed tells the two apart and
// is also set when receiving fails.
std::string RawReceive(int fd, std::chrono::milliseconds timeout, bool* closed) {
    std::string answer;
    if (closed) *closed = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd poller{fd, POLLIN, 0};
        if (poll(&poller, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        answer.append(buffer, static_cast<size_t>(n));
    }
    return answer;
}

std::string RawExchange(uint16_t port, const std::string& bytes, std::chrono::milliseconds timeout, bool* closed) {
    if (closed) *closed = false;
    const int fd = RawConnect(port);
    if (fd < 0) return "";
    // The result is not looked at, so an answer the server gives before taking the whole request
    // is still read.
    RawSend(fd, bytes);
    std::string answer = RawReceive(fd, timeout, closed);
    close(fd);
    return answer;
}
