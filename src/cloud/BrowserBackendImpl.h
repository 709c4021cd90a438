#pragma once
// The browser transport's state and its steps (BrowserBackend.h); private to
// BrowserBackend*.cpp. Everything runs on the page's thread: the network side's steps from
// the page's event loop, the frame side's (DeliveryDesk, the current user) as tasks of the
// completion queue.
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/BrowserBackend.h"
#include "cloud/BrowserFetch.h"
#include "cloud/DeliveryDesk.h"
#include "cloud/JsonMerge.h"
#include "cloud/PendingWrites.h"
#include "cloud/SessionKeeper.h"
#include "common/EventStreamParser.h"
#include "engine/CompletionQueue.h"
#include "engine/Log.h"

namespace Cloud {

struct BrowserBackend::Impl {
    using Json = nlohmann::json;
    using Task = std::function<void()>;
    using milliseconds = std::chrono::milliseconds;

    struct Stream {
        SubscriptionId id = 0;  // 0: the push message stream
        std::string path;       // empty: the push message stream
        BrowserFetch::Id transfer = 0;
        bool open = false;
        bool awaitingFirst = true;
        uint64_t attempt = 0;  // a reopening timer only acts on the attempt it was set for
        milliseconds pause{0};
        std::string token;  // the id token it was opened with
        Common::EventStreamParser parser;
        Json value;
    };
    struct TaggedValue {
        JsonText value;
        std::string tag;
    };

    Impl(BrowserBackendOptions given, Engine::CompletionQueue& queue, Engine::Log& log);

    BrowserBackendOptions options;
    Engine::CompletionQueue& queue;
    Engine::Log& log;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // Frame side.
    std::optional<BackendUser> user;
    DeliveryDesk desk;
    std::function<void(const PushMessage&)> messageHandler;

    // Network side.
    SessionKeeper session;
    std::string userId;           // of the session; empty: anonymous
    bool sessionPending = false;  // a restore or a renewal is under way
    bool restoring = false;
    bool restoreInFlight = false;
    bool renewing = false;
    uint64_t sessionGeneration = 0;
    uint64_t renewalGeneration = 0;
    uint64_t restoreAttempt = 0;
    milliseconds sessionPause{0};
    std::deque<Task> waitingForSession;
    std::map<SubscriptionId, std::unique_ptr<Stream>> streams;
    std::optional<std::string> pushToken;
    PendingWrites writes;
    std::map<uint64_t, Done<BackendStatus>> writesOfThisRun;
    std::map<std::string, TaggedValue> tags;
    bool writeInFlight = false;
    uint64_t writeAttempt = 0;  // a retry timer only acts on the attempt it was set for
    bool writeWaiting = false;  // paused until the backend answers again
    milliseconds writePause{0};
    bool reportedOffline = false;

    BrowserFetch net;  // last: what is in flight is dropped before the rest goes

    // ---- to the frame ----
    void ToFrame(Task step);
    template <class R>
    void Complete(Done<R> done, R result) {
        if (!done) return;
        ToFrame([done = std::move(done), result = std::move(result)] { done(result); });
    }

    // ---- requests ----
    std::string DatabaseUrl(const std::string& path) const;
    std::string ObjectsUrl() const;
    std::string Failure(const HttpAnswer& answer) const;
    HttpCall Call(std::string method, std::string url) const;
    HttpCall JsonCall(std::string method, std::string url, const Json& body) const;
    void WhenSessionReady(Task task);
    void SessionReady();
    void Request(HttpCall call, bool signedIn, BrowserFetch::Done done, bool again = false);
    void Reached(const HttpAnswer& answer);
    void ReportOffline(const std::string& why);
    void NetworkBack();
    milliseconds Longer(milliseconds pause) const;

    // ---- session ----
    void BeginSession(const std::string& idToken, const std::string& refreshToken, int64_t seconds,
                      const std::string& id);
    void EndSession();
    void Renew(const std::string& stale);
    void Restore();
    void LookUpRestoredUser();
    void DropWritesOfKeptSession();
    void SignInWith(const std::string& action, Json body, Done<AuthResult> done);

    // ---- writes (BrowserWrites.cpp) ----
    const PendingWrite* NextWrite() const;
    const PendingWrite* Find(uint64_t id) const;
    void PumpWrites();
    void Step(const PendingWrite& write, int round, std::optional<TaggedValue> current);
    bool Answered(uint64_t id, const HttpAnswer& answer);
    void FinishWrite(uint64_t id, const std::string& error, const std::optional<JsonText>& stored);

    // ---- streams (BrowserStreams.cpp) ----
    void Deliver(Stream& stream, const JsonText& value);
    void EndStream(SubscriptionId id, const std::string& error);
    void Start(SubscriptionId id);
    void Reopen(SubscriptionId id, uint64_t attempt);
    void StreamBytes(SubscriptionId id, std::string_view bytes);
    void Event(Stream& stream, const Common::StreamEvent& event);
    void StreamEnded(SubscriptionId id, HttpAnswer answer);
    void Closed(Stream& stream, const std::string& why);
    void OpenPushStream();
};

}  // namespace Cloud
