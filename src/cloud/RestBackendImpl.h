#pragma once
// Internal to the rest transport: the state its parts share. Included by them only (it
// brings nlohmann and the transfers along).
//
// The parts, one file each, with their contracts on top:
//   RestBackend.cpp   opening, requests (the token, the offline report), reads, files, events
//   RestSession.cpp   signing in and out, the session's renewal and the one an earlier run kept
//   RestWrites.cpp    the write queue: one conditional write at a time, merged, with write ids
//   RestStreams.cpp   subscriptions and push messages as event streams, reopened when they break
//
// Threads: the public calls run on the frame thread and post their work to the network
// thread (net.Post); everything of Impl below "Network thread only" is touched there alone,
// and what the game is told goes back through ToFrame.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cloud/DeliveryDesk.h"
#include "cloud/HttpTransfers.h"
#include "cloud/RestAnswers.h"
#include "cloud/JsonMerge.h"
#include "cloud/PendingWrites.h"
#include "cloud/RestBackend.h"
#include "cloud/SessionKeeper.h"
#include "common/EventStreamParser.h"
#include "engine/CompletionQueue.h"
#include "engine/Log.h"

namespace Cloud {
namespace Rest {

using Json = nlohmann::json;
using Task = std::function<void()>;
using std::chrono::milliseconds;

// What the server says of a token that has run out: renewed, and the request sent again.
inline constexpr const char* expiredToken = "Auth token is expired";

Json ParseBody(const HttpAnswer& answer);
// The server's own words for a refusal: {"error": "text"} or {"error": {"message": "text"}}.
// Whether the backend cannot take the request now but may later (offline, a fault, busy).

struct Stream {
    Backend::SubscriptionId id = 0;
    std::string path;  // empty: the push message stream
    HttpTransfers::Id transfer = 0;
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

}  // namespace Rest

struct RestBackend::Impl {
    using Json = Rest::Json;
    using Task = Rest::Task;
    using Stream = Rest::Stream;
    using TaggedValue = Rest::TaggedValue;
    using milliseconds = Rest::milliseconds;

    RestBackendOptions options;
    Engine::CompletionQueue& queue;
    Engine::Log& log;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // Frame thread only.
    DeliveryDesk desk;

    // Network thread only.
    SessionKeeper session;
    std::string userId;           // of the session; empty: anonymous
    bool sessionPending = false;  // a restore or a renewal is under way
    bool restoring = false;
    bool renewing = false;
    uint64_t sessionGeneration = 0;
    uint64_t renewalGeneration = 0;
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

    HttpTransfers net;  // last: its thread stops before the rest goes

    Impl(RestBackendOptions given, Engine::CompletionQueue& queue, Engine::Log& log)
        : options(std::move(given)),
          queue(queue),
          log(log),
          session(options.profileFolder, log),
          writes(options.profileFolder, log) {}

    // ---- threads ----
    void ToFrame(Task step) {
        queue.Post([alive = alive, step = std::move(step)] {
            if (*alive) step();
        });
    }
    template <class R>
    void Complete(Done<R> done, R result) {
        if (!done) return;
        ToFrame([done = std::move(done), result = std::move(result)] { done(result); });
    }

    // ---- requests (RestBackend.cpp) ----
    std::string DatabaseUrl(const std::string& path) const;
    std::string Unreached(const HttpAnswer& answer) const {
        return "cannot reach the backend at " + options.address + ": " + answer.error;
    }
    std::string Failure(const HttpAnswer& answer) const {
        return answer.Answered() ? RefusalOf(answer) : Unreached(answer);
    }
    HttpCall Call(std::string method, std::string url) const {
        HttpCall call;
        call.method = std::move(method);
        call.url = std::move(url);
        call.timeout = options.requestTimeout;
        return call;
    }
    HttpCall JsonCall(std::string method, std::string url, const Json& body) const {
        HttpCall call = Call(std::move(method), std::move(url));
        call.headers.push_back("Content-Type: application/json");
        call.body = body.dump();
        return call;
    }
    // Sends with the session's token (once it is there); an expired token is renewed and the
    // request sent once more.
    void Request(HttpCall call, bool signedIn, HttpTransfers::Done done, bool again = false);
    // The backend answered: what waits for it to come back goes now.
    void Reached(const HttpAnswer& answer);
    void ReportOffline(const std::string& why);
    static milliseconds Longer(milliseconds pause, const RestBackendOptions& options) {
        if (pause.count() == 0) return options.firstRetry;
        return std::min(pause * 2, options.longestRetry);
    }

    // ---- session (RestSession.cpp) ----
    // Runs the task now, or once the restore or renewal under way has ended.
    void WhenSessionReady(Task task);
    void SessionReady();
    void BeginSession(const std::string& idToken, const std::string& refreshToken, int64_t seconds,
                      const std::string& id);
    void EndSession();
    // Renews the session; `stale`: the token a request found expired (nothing to do when it
    // has been replaced already).
    void Renew(const std::string& stale);
    // The session an earlier run kept: renewed before anything is sent.
    void Restore();
    void LookUpRestoredUser();
    void DropWritesOfKeptSession();
    void SignInWith(const std::string& action, Json body, Done<AuthResult> done);

    // ---- writes (RestWrites.cpp) ----
    const PendingWrite* NextWrite() const;
    void PumpWrites();
    // One round of a conditional write: `current` is the backend's value and tag when known.
    void Step(const PendingWrite& write, int round, std::optional<TaggedValue> current);
    HttpCall WriteCall(const PendingWrite& write, const JsonText& value) const;
    // What a write's 200 says is stored: the value sent, or, for a write the backend had
    // done already, the value it holds now.
    static JsonText StoredValue(const HttpAnswer& answer, const JsonText& sent) {
        return answer.body.empty() ? sent : BodyValue(answer);
    }
    // Answered, for a write that sent `sent`: when no answer came, the backend may have done it.
    bool WriteAnswered(uint64_t id, const HttpAnswer& answer, const JsonText& sent);
    const PendingWrite* Find(uint64_t id) const;
    // False when the backend could not take the write now: it waits and is tried again.
    bool Answered(uint64_t id, const HttpAnswer& answer);
    // `stored`: what the backend now holds at the path, on success.
    void FinishWrite(uint64_t id, const std::string& error, const std::optional<JsonText>& stored);

    // ---- streams (RestStreams.cpp) ----
    void Deliver(Stream& stream, const JsonText& value);
    void EndStream(SubscriptionId id, const std::string& error);
    void Start(SubscriptionId id);
    void Reopen(SubscriptionId id, uint64_t attempt);
    void StreamBytes(SubscriptionId id, std::string_view bytes);
    void Event(Stream& stream, const Common::StreamEvent& event);
    void StreamEnded(SubscriptionId id, HttpAnswer answer);
    // The stream broke; it is opened again after a pause that grows while it keeps breaking.
    void Closed(Stream& stream, const std::string& why);
    // Whether a stream is still waiting for its first value (WaitForIdle waits for it).
    bool Busy() const;
};

}  // namespace Cloud
