#pragma once
// The client side of the backend's REST protocol (backend/server/PROTOCOL.md), whatever
// carries its bytes (HttpLink.h): accounts and a session renewed ahead of its end and kept
// in the profile; reads, searches, uploads, push registration and events; subscriptions and
// push messages as event streams, reopened after a failure or a silence with growing
// pauses, each first read once the account's writes made before it are answered; writes
// sent one at a time, in the order made, as the changes they make (one PATCH, WritePatch.h)
// or, where a patch cannot say what the write means, as conditional writes merged on
// conflict (JsonMerge.h), each with an id of its own (X-Write-Id) so that one whose answer
// was lost is not made twice, kept in the profile while the backend cannot take them
// (PendingWrites.h) and sent when it answers again, also after a restart.
//
// Two sides. The network side (every method here) runs on the thread the link calls back
// on; its results reach the frame side through the completion queue. The frame side (the
// delivery desk: the current user, the push handler) is the transport's to read and change
// on the frame thread, as its API calls come. The queue and the log must outlive this.
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/Backend.h"
#include "cloud/DeliveryDesk.h"
#include "cloud/HttpLink.h"
#include "cloud/JsonMerge.h"
#include "cloud/PendingWrites.h"
#include "cloud/RestClientOptions.h"
#include "cloud/SessionKeeper.h"
#include "common/EventStreamParser.h"
#include "engine/CompletionQueue.h"
#include "engine/Log.h"

namespace Cloud {

class RestClient {
public:
    using Json = nlohmann::json;
    using Task = std::function<void()>;
    using milliseconds = std::chrono::milliseconds;
    using SubscriptionId = Backend::SubscriptionId;
    template <class R>
    using Done = Backend::Done<R>;

    struct Stream {
        SubscriptionId id = 0;  // 0: the push message stream
        std::string path;       // empty: the push message stream
        HttpLink::Id transfer = 0;
        bool open = false;
        bool awaitingFirst = true;
        uint64_t attempt = 0;  // a reopening timer only acts on the attempt it was set for
        milliseconds pause{0};
        std::string token;  // the id token it was opened with
        Common::EventStreamParser parser;
        Json value;
        bool polled = false;  // read now and then while the streams are all taken
        JsonText lastPolled;
        // This account's newest write when it was made (0: none): it is first read once that
        // write has been answered, as a friend's record may be read only once the friends
        // list naming them is stored.
        uint64_t afterWrite = 0;
        bool waitingForWrite = false;
    };
    struct TaggedValue {
        JsonText value;
        std::string tag;
    };

    // `profileChanged` runs after each change to the profile folder's files (a page saves
    // them to the browser's storage); `net` must outlive this, and drop its call-backs first.
    RestClient(RestClientOptions options, Engine::CompletionQueue& queue, Engine::Log& log, HttpLink& net,
               std::function<void()> profileChanged);

    // ---- what the transport asks (RestClientCalls.cpp) ----
    // Once, before anything else: names the kept session's player (KeptUser.h), continues
    // the session and sends the writes an earlier run left. With a link on a thread of its
    // own, NameKeptPlayer runs on the frame thread and Continue on the link's.
    void Begin() {
        NameKeptPlayer();
        Continue();
    }
    void NameKeptPlayer();
    void Continue();
    void CreateAccount(const std::string& email, const std::string& password, Done<AuthResult> done);
    void SignIn(const std::string& email, const std::string& password, Done<AuthResult> done);
    void SignInWithAccessToken(const std::string& provider, const std::string& accessToken, Done<AuthResult> done);
    void AttachEmail(const std::string& currentPassword, const std::string& email, const std::string& password,
                     Done<AuthResult> done);
    // The network side of a sign-out; the frame side forgets the user and what it saw.
    void SignOut();
    // `base`: what the game saw at the path (DeliveryDesk::Write).
    void Write(const std::string& path, const JsonText& value, const std::optional<JsonText>& base,
               Done<BackendStatus> done);
    void GetOnce(const std::string& path, Done<ValueResult> done);
    // `id` is the desk's; its values go there.
    void Subscribe(SubscriptionId id, const std::string& path);
    void Unsubscribe(SubscriptionId id);
    void QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                             Done<KeysResult> done);
    void Upload(const std::string& localFile, const std::string& objectName, Done<AddressResult> done);
    void GetDownloadAddress(const std::string& objectName, Done<AddressResult> done);
    void RegisterInstallation(Done<TokenResult> done);
    void LogEvent(const std::string& name, double valueToSum, const EventParams& params);
    // The network is back (a browser says so): whatever waits for a retry is tried now.
    void NetworkBack();
    size_t UnsentWrites() const { return writes.All().size(); }
    // Whether a subscription's stream is open and has not brought its first value yet.
    bool AwaitingFirstValues() const;

    RestClientOptions options;
    Engine::CompletionQueue& queue;
    Engine::Log& log;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // Frame side.
    DeliveryDesk desk;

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

    HttpLink& net;
    std::function<void()> profileChanged;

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
    void Request(HttpCall call, bool signedIn, HttpLink::Done done, bool again = false);
    void Reached(const HttpAnswer& answer);
    void ReportOffline(const std::string& why);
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

    // ---- writes (RestClientWrites.cpp) ----
    const PendingWrite* NextWrite() const;
    const PendingWrite* Find(uint64_t id) const;
    void PumpWrites();
    bool SendPatch(const PendingWrite& write);
    std::optional<JsonText> StreamValue(const std::string& path) const;
    void Step(const PendingWrite& write, int round, std::optional<TaggedValue> current);
    HttpCall WriteCall(const PendingWrite& write, const JsonText& value) const;
    bool WriteAnswered(uint64_t id, const HttpAnswer& answer, const JsonText& sent);
    bool Answered(uint64_t id, const HttpAnswer& answer);
    void FinishWrite(uint64_t id, const std::string& error, const std::optional<JsonText>& stored,
                     bool tellStreams = true);

    // ---- streams (RestClientStreams.cpp) ----
    void Deliver(Stream& stream, const JsonText& value);
    void EndStream(SubscriptionId id, const std::string& error);
    void Start(SubscriptionId id);
    void Reopen(SubscriptionId id, uint64_t attempt);
    void StreamBytes(SubscriptionId id, std::string_view bytes);
    void Event(Stream& stream, const Common::StreamEvent& event);
    void StreamEnded(SubscriptionId id, HttpAnswer answer);
    void Closed(Stream& stream, const std::string& why);
    void OpenPushStream();
    size_t DatabaseStreamsOpen() const;
    void Poll(SubscriptionId id);
    bool AwaitsWrite(const Stream& stream) const;
    void StartAfterWrites();
};

}  // namespace Cloud
