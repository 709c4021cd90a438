/*
 * Runs HTTP requests, streams and timers through the page's JavaScript and brings the results back
 * to C++ callbacks. Each transfer or timer gets an id from one counter and is stored under it
 * before the page is called; the page later names that id in one of the exported functions at the
 * end, which pass it to Answered, Received or Timer. An id that is no longer stored is ignored,
 * which makes late calls after Cancel harmless. The page knows this object by its address, given
 * as `owner`.
 */
#include "cloud/BrowserFetch.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <nlohmann/json.hpp>

// Ids cross to the page as doubles, exact far beyond any count of requests.
extern "C" {
// BrowserFetch.js
void mv_fetch_start(void* owner, double id, const char* callJson, const char* body, int bodyLength, int streaming,
                    int silenceMs);
void mv_fetch_cancel(void* owner, double id);
void mv_fetch_after(void* owner, double id, int delayMs);
void mv_fetch_watch_online(void* owner);
void mv_fetch_forget(void* owner);
char* mv_fetch_origin();
void mv_fetch_profile_changed();
}

namespace Cloud {
namespace {

// A call-back that throws must not unwind into the browser's event loop.
template <class F>
void Guarded(const char* what, F&& f) {
    // `what` begins the message, as in "error: a timer failed: ...". The exception stops here, so
    // the caller that set the callback does not hear of it.
    try {
        f();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s failed: %s\n", what, error.what());
    } catch (...) { std::fprintf(stderr, "error: %s failed\n", what); }
}

}  // namespace

BrowserFetch::BrowserFetch() = default;

// The page was handed this object's address, so it is told when the object goes.
BrowserFetch::~BrowserFetch() { mv_fetch_forget(this); }

BrowserFetch::Id BrowserFetch::Start(HttpCall call, Bytes onBytes, Done done, std::chrono::milliseconds silence) {
    const Id id = nextId++;
    // Splits each header at its first colon and skips the spaces after it: "Accept: text/plain"
    // becomes "Accept" with "text/plain". A line without a colon is left out, and a repeated name
    // keeps its last value.
    nlohmann::json headers = nlohmann::json::object();
    for (const std::string& header : call.headers) {
        const size_t colon = header.find(':');
        if (colon == std::string::npos) continue;
        size_t value = colon + 1;
        while (value < header.size() && header[value] == ' ') ++value;
        headers[header.substr(0, colon)] = header.substr(value);
    }
    // Built before onBytes is moved into the map, because a stream is sent with timeout 0 and is
    // watched through `silence` instead.
    const nlohmann::json described = {{"method", call.method},
                                      {"url", call.url},
                                      {"headers", headers},
                                      {"timeout", onBytes ? 0 : static_cast<int64_t>(call.timeout.count())}};
    transfers.emplace(id, Transfer{std::move(onBytes), std::move(done)});
    const std::string describedText = described.dump();
    // Read back from the stored transfer, since the local onBytes has been moved from. A body
    // length of -1 tells a call without a body from one with an empty body, which has length 0.
    const bool streaming = static_cast<bool>(transfers[id].onBytes);
    mv_fetch_start(this, static_cast<double>(id), describedText.c_str(), call.body ? call.body->data() : nullptr,
                   call.body ? static_cast<int>(call.body->size()) : -1, streaming ? 1 : 0,
                   static_cast<int>(silence.count()));
    return id;
}

BrowserFetch::Id BrowserFetch::Send(HttpCall call, Done done) {
    return Start(std::move(call), {}, std::move(done), {});
}

BrowserFetch::Id BrowserFetch::Open(HttpCall call, Bytes onBytes, Done done, std::chrono::milliseconds silence) {
    // Start takes a transfer for a stream when it has an onBytes, so a missing one is replaced
    // with one that does nothing.
    if (!onBytes) onBytes = [](std::string_view) {};
    return Start(std::move(call), std::move(onBytes), std::move(done), silence);
}

// The completion is dropped with the entry and never runs. For an id already answered or cancelled
// the page is not called.
void BrowserFetch::Cancel(Id id) {
    if (transfers.erase(id)) mv_fetch_cancel(this, static_cast<double>(id));
}

void BrowserFetch::After(std::chrono::milliseconds delay, Task task) {
    const Id id = nextId++;
    timers.emplace(id, std::move(task));
    // A negative delay counts as 0.
    mv_fetch_after(this, static_cast<double>(id), static_cast<int>(std::max<int64_t>(0, delay.count())));
}

void BrowserFetch::OnOnline(Task task) {
    onOnline = std::move(task);
    mv_fetch_watch_online(this);
}

std::string BrowserFetch::PageOrigin() {
    char* origin = mv_fetch_origin();
    std::string text = origin ? origin : "";
    // The page's text is allocated for the caller, who frees it once it is copied; freeing null
    // does nothing.
    std::free(origin);
    return text;
}

void BrowserFetch::ProfileChanged() { mv_fetch_profile_changed(); }

// The completion is moved out and its entry erased before it runs, so it runs at most once and may
// start or cancel transfers without disturbing this one. Streams end here too.
void BrowserFetch::Answered(Id id, HttpAnswer answer) {
    const auto found = transfers.find(id);
    if (found == transfers.end()) return;
    Done done = std::move(found->second.done);
    transfers.erase(found);
    Guarded("a request's completion", [&] {
        if (done) done(std::move(answer));
    });
}

void BrowserFetch::Received(Id id, std::string_view bytes) {
    const auto found = transfers.find(id);
    if (found == transfers.end()) return;
    // A copy, because the callback may cancel its own stream, which erases the stored function
    // while it is still running.
    const Bytes onBytes = found->second.onBytes;
    Guarded("a stream's delivery", [&] { onBytes(bytes); });
}

void BrowserFetch::Timer(Id id) {
    const auto found = timers.find(id);
    if (found == timers.end()) return;
    // Taken out first, as a timer fires once and its task may set another.
    Task task = std::move(found->second);
    timers.erase(found);
    Guarded("a timer", [&] { task(); });
}

void BrowserFetch::Online() {
    if (!onOnline) return;
    // Copied rather than moved, since the network can return many times; the copy also survives a
    // task that calls OnOnline.
    const Task task = onOnline;
    Guarded("the return of the network", [&] { task(); });
}

}  // namespace Cloud

extern "C" {

// Called only from JavaScript, so EMSCRIPTEN_KEEPALIVE stops the linker from removing it. The body
// is copied by its length, which keeps zero bytes inside it; null texts become empty.
EMSCRIPTEN_KEEPALIVE void mv_fetch_answered(Cloud::BrowserFetch* owner, double id, int status, const char* error,
                                            const char* body, int bodyLength, const char* etag) {
    Cloud::HttpAnswer answer;
    answer.status = status;
    answer.error = error ? error : "";
    if (body && bodyLength > 0) answer.body.assign(body, static_cast<size_t>(bodyLength));
    answer.etag = etag ? etag : "";
    owner->Answered(static_cast<Cloud::BrowserFetch::Id>(id), std::move(answer));
}

// The view borrows the page's buffer for this call, so a receiver that needs the bytes later must
// copy them.
EMSCRIPTEN_KEEPALIVE void mv_fetch_received(Cloud::BrowserFetch* owner, double id, const char* bytes, int length) {
    owner->Received(static_cast<Cloud::BrowserFetch::Id>(id),
                    std::string_view(bytes, static_cast<size_t>(std::max(0, length))));
}

EMSCRIPTEN_KEEPALIVE void mv_fetch_timer(Cloud::BrowserFetch* owner, double id) {
    owner->Timer(static_cast<Cloud::BrowserFetch::Id>(id));
}

EMSCRIPTEN_KEEPALIVE void mv_fetch_online(Cloud::BrowserFetch* owner) { owner->Online(); }
}
