#pragma once
// HTTP for a transport in the browser, on the page's own `fetch`: requests, event streams
// read as their bytes arrive, timers and the browser's word that the network is back. The
// browser runs everything on the page's one thread, so every call-back comes from the
// page's event loop, never from inside a call to this object. Web build only
// (BrowserFetch.js is linked with it).
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "cloud/HttpLink.h"

namespace Cloud {

class BrowserFetch : public HttpLink {
public:
    BrowserFetch();
    // What is in flight is dropped: its call-backs never run.
    ~BrowserFetch() override;
    BrowserFetch(const BrowserFetch&) = delete;
    BrowserFetch& operator=(const BrowserFetch&) = delete;

    Id Send(HttpCall call, Done done) override;
    Id Open(HttpCall call, Bytes onBytes, Done done, std::chrono::milliseconds silence) override;
    void Cancel(Id id) override;
    void After(std::chrono::milliseconds delay, Task task) override;
    // `task` runs each time the browser says the network is back.
    void OnOnline(Task task);

    // "http://host:port" of the page.
    static std::string PageOrigin();
    // The profile folder's files changed: they are saved to the browser's storage soon.
    static void ProfileChanged();

    // From the JavaScript side.
    void Answered(Id id, HttpAnswer answer);
    void Received(Id id, std::string_view bytes);
    void Timer(Id id);
    void Online();

private:
    Id Start(HttpCall call, Bytes onBytes, Done done, std::chrono::milliseconds silence);

    struct Transfer {
        Bytes onBytes;
        Done done;
    };
    std::map<Id, Transfer> transfers;
    std::map<Id, Task> timers;
    Task onOnline;
    Id nextId = 1;
};

}  // namespace Cloud
