#include "cloud/LocalBackend.h"

#include <atomic>
#include <chrono>
#include <future>
#include <map>

#include <nlohmann/json.hpp>

#include "cloud/BackendJson.h"
#include "cloud/DeliveryDesk.h"
#include "cloud/JsonMerge.h"
#include "cloud/SerialWorker.h"
#include "cloud/SessionKeeper.h"
#include "cloud/TransportOpening.h"
#include "cloud/UploadFile.h"
#include "cloud/WritePatch.h"
#include "core/BackendCore.h"
#include "core/ETag.h"
#include "core/FileStore.h"
#include "engine/Clock.h"

namespace Cloud {
namespace {

BackendUser ToUser(const Core::UserInfo& info) {
    return BackendUser{info.id, info.email, info.displayName, info.photoUrl};
}

// The core's words are the ones the game is told.
static_assert(std::string_view(Core::BackendCore::emailTaken) == Backend::EmailTakenError);

// Given by Who when the session changed hands, or ended, between the making of a request and its
// turn on the worker.
const char* const accountChanged =
    "made for an account that is no longer the signed-in one; not run (make it again once signed in)";
// Given to the request that found the session could not be renewed. Requests behind it that were
// made for the same account get accountChanged instead, because Renew has cleared sessionAccount
// by then.
const char* const sessionEnded = "the session has expired and can no longer be renewed; sign in again";

}  // namespace

struct LocalBackend::Impl {
    static constexpr std::chrono::milliseconds OtherWritersInterval{200};

    LocalBackendOptions options;
    std::unique_ptr<Core::BackendCore> core;

    // Frame thread only.
    DeliveryDesk desk;

    // Worker thread only (and the frame thread inside Open, before the first request).
    SessionKeeper session;
    // Set on the worker as soon as a sign-in succeeds, while `user` follows later on the frame
    // thread. In between, the two can name different accounts.
    std::string sessionAccount;  // whose session it is; empty: nobody's
    std::string requestAccount;  // whom the request being run was made for; empty: nobody
    // From the ids given to the game to the core's own ids, which do not exist until the queued
    // subscribe has run.
    std::map<SubscriptionId, Core::SubscriptionId> coreSubscriptions;
    // Push registrations belong to an account: asked for once, made when someone is signed
    // in, and made again for the next account that signs in on this installation.
    std::optional<Core::SubscriptionId> pushWatch;
    // The account pushWatch was made for; empty when there is no watch, so that the next sign-in
    // makes one.
    std::string pushAccount;
    // Kept after its first call, because a later sign-in by another account reports a token
    // through it again.
    Done<TokenResult> tokenDone;
    // Events need a signed-in caller: those sent before a sign-in wait for it.
    struct HeldEvent {
        std::string name;
        double value;
        std::string params;
    };
    std::vector<HeldEvent> heldEvents;

    // The time of the request being run, taken on the frame thread when it was made.
    std::atomic<int64_t> requestTime{0};

    // What the worker hands to the frame thread checks that the worker still runs, so it
    // may reach into this object.
    SerialWorker worker;

    // The parameter hides the member and is already moved from when the session is built, hence
    // `this->options`. That member is declared before the session, so it is initialised first. An
    // empty path keeps the session in memory.
    Impl(Engine::CompletionQueue& queue, Engine::Log& log, LocalBackendOptions options)
        : options(std::move(options)),
          session(this->options.keepSession ? this->options.profileFolder : std::filesystem::path(), log),
          worker(queue) {}

    int64_t FrameNow() const {
        if (options.clock) return options.clock->UtcSeconds();
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    // Frame thread: the request remembers its time and whom it is made for.
    void Post(std::function<void()> task) {
        std::string madeFor = desk.User() ? desk.User()->id : std::string();
        worker.Post([this, time = FrameNow(), madeFor = std::move(madeFor), task = std::move(task)] {
            requestTime = time;
            requestAccount = madeFor;
            task();
        });
    }

    // Inside Open: continues the session of the previous run, if it can still be renewed,
    // so that CurrentUser names its account from the start.
    void RestoreSession() {
        const std::string kept = session.Kept();
        if (kept.empty()) return;
        Core::Result<Core::Session> renewed = core->Refresh(kept);
        if (!renewed.Ok()) {
            session.End();
            return;
        }
        session.Begin(renewed.value.idToken, renewed.value.refreshToken);
        sessionAccount = renewed.value.user.id;
        desk.SetUser(ToUser(renewed.value.user));
    }

    // Worker thread: a new session for the same account, or the end of the session.
    bool Renew() {
        Core::Result<Core::Session> renewed = core->Refresh(session.RefreshToken());
        if (renewed.Ok()) {
            session.Begin(renewed.value.idToken, renewed.value.refreshToken);
            return true;
        }
        const std::string lost = sessionAccount;
        session.End();
        sessionAccount.clear();
        worker.ToFrame([this, lost] {
            if (desk.User() && desk.User()->id == lost) desk.SetUser(std::nullopt);
        });
        return false;
    }

    // Worker thread: the caller the request was made for, renewing an expired session; an
    // error when that account's session is not the one held now.
    Core::Result<Core::Identity> Who() {
        using R = Core::Result<Core::Identity>;
        // A request made while signed out runs as anonymous, even if a sign-in queued ahead of it
        // has begun a session in the meantime.
        if (requestAccount.empty()) return R::Of(Core::Identity::Anonymous());
        // Example: A is signed in, the game calls SignIn for B and at once Set. The Set was made
        // for A, but when its turn comes sessionAccount is B, so it is refused instead of being
        // written as B.
        if (requestAccount != sessionAccount) return R::Fail(accountChanged);
        Core::Result<Core::Identity> identity = core->Authenticate(session.IdToken());
        if (identity.Ok()) return identity;
        // One renewal is tried, whatever the reason the id token was refused. If the new token is
        // refused as well, the request fails rather than looping.
        if (!Renew()) return R::Fail(sessionEnded);
        identity = core->Authenticate(session.IdToken());
        return identity.Ok() ? identity : R::Fail(sessionEnded);
    }

    // Worker thread: the session's own identity, for what a sign-in does on its account's
    // behalf (push registration, held events), whoever was signed in when it was asked for.
    Core::Identity SessionWho() {
        // Unlike Who, this does not renew: a session that no longer authenticates counts as
        // anonymous, and the callers then do nothing until the next attempt.
        if (sessionAccount.empty()) return Core::Identity::Anonymous();
        Core::Result<Core::Identity> identity = core->Authenticate(session.IdToken());
        return identity.Ok() ? identity.value : Core::Identity::Anonymous();
    }

    // Worker thread. `asked`: the game asked now, so it hears the token even when unchanged.
    void RegisterPush(bool asked) {
        if (!tokenDone) return;
        const Core::Identity who = SessionWho();
        if (who.userId.empty() || (!asked && who.userId == pushAccount)) return;
        Core::Result<std::string> token = core->RegisterInstallation(who, options.installationId);
        if (token.Ok() && who.userId != pushAccount) {
            StopPush();
            auto deliver = [this](const std::optional<std::string>& json) {
                if (!json) return;
                worker.ToFrame([this, message = ParsePushMessage(*json)] { desk.Message(message); });
            };
            Core::Result<Core::SubscriptionId> watch = core->WatchPush(who, token.value, deliver);
            if (watch.Ok()) {
                pushWatch = watch.value;
                pushAccount = who.userId;
            }
        }
        worker.Complete(Done<TokenResult>(tokenDone), TokenResult{token.error, token.value});
    }

    void StopPush() {
        // Clearing pushAccount along with the watch makes RegisterPush start afresh, even when the
        // same account signs in again.
        if (pushWatch) core->Unsubscribe(*pushWatch);
        pushWatch.reset();
        pushAccount.clear();
    }

    // Events held while signed out are logged under the account that signs in next. If the session
    // does not authenticate, the list is kept for a later sign-in.
    void SendHeldEvents() {
        const Core::Identity who = SessionWho();
        if (!who.SignedIn()) return;
        for (const HeldEvent& event : heldEvents) core->LogEvent(who, event.name, event.value, event.params);
        heldEvents.clear();
    }

    void FinishSignIn(const Core::Result<Core::Session>& signedIn, Done<AuthResult> done) {
        if (!signedIn.Ok()) {
            worker.Complete(std::move(done), AuthResult{signedIn.error, false, std::nullopt});
            return;
        }
        session.Begin(signedIn.value.idToken, signedIn.value.refreshToken);
        sessionAccount = signedIn.value.user.id;
        // Before the sign-in's completion, so the game has the token when it saves it.
        RegisterPush(false);
        SendHeldEvents();
        worker.ToFrame([this, done = std::move(done), who = ToUser(signedIn.value.user)] { desk.SignedIn(who, done); });
    }

    // Worker thread: stores a write of `mine` that started from `base`: as its changes, when a
    // patch says all it means (WritePatch.h), else merged with what others stored meanwhile
    // (JsonMerge.h); returns what was stored. Without a base (the game never saw the path)
    // the write is merged as if it started from nothing, so what it does not name stays.
    Core::Result<JsonText> Store(const std::string& path, const JsonText& mine, const std::optional<JsonText>& known) {
        using R = Core::Result<JsonText>;
        const Core::Result<Core::Identity> identity = Who();
        if (!identity.Ok()) return R::Fail(identity.error);
        const Core::Identity& who = identity.value;
        auto plain = [&]() -> R {
            const Core::Status status = core->Set(who, path, mine.value_or("null"));
            return status.Ok() ? R::Of(mine) : R::Fail(status.error);
        };
        if (known && PatchFitsPath(path, who.userId)) {
            if (std::optional<WritePatch> patch = PatchOf(*known, mine)) return StorePatch(who, path, *patch, *known);
        }
        const JsonText base = known.value_or(JsonText());
        constexpr int attempts = 16;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            Core::Result<std::optional<std::string>> current = core->Get(who, path);
            // A path the writer may write but not read (none the rules have today) takes the write as it is.
            if (!current.Ok()) return plain();
            const JsonText target = ResolveWrite(base, mine, current.value);
            if (SameJson(target, current.value)) return R::Of(target);
            Core::Result<std::string> written =
                core->SetTagged(who, path, target.value_or("null"), Core::ETagOf(current.value));
            if (written.Ok()) return R::Of(target);
            if (written.error != Core::etagMismatch) return R::Fail(written.error);
        }
        return R::Fail("the value at " + path + " kept changing while it was written; the write was not made");
    }

    // Worker thread: the write's changes in one transaction, each path judged by the rules,
    // counters added to whatever is stored then; returns what the path holds afterwards.
    Core::Result<JsonText> StorePatch(const Core::Identity& who, const std::string& path, const WritePatch& patch,
                                      const JsonText& base) {
        using R = Core::Result<JsonText>;
        std::vector<Core::GroupWrite> writes;
        for (const auto& [below, entry] : patch.items()) {
            const std::string at = path + "/" + below;
            Core::GroupWrite write{who, {}, std::nullopt, false};
            if (const std::optional<nlohmann::json> step = IncrementOf(entry)) {
                write.write = core->PrepareSet(at, "null");
                write.resolve = [step = *step](const std::optional<std::string>& stored) {
                    return Core::Result<std::string>::Of(Incremented(stored, step));
                };
            } else {
                write.write = core->PrepareSet(at, entry.dump());
            }
            writes.push_back(std::move(write));
        }
        if (!writes.empty()) {
            for (const Core::Result<std::string>& written : core->SetAtomic(std::move(writes)))
                if (!written.Ok()) return R::Fail(written.error);
        }
        Core::Result<std::optional<std::string>> now = core->Get(who, path);
        if (!now.Ok()) return R::Of(AppliedPatch(base, patch));
        return R::Of(SortedJsonText(now.value));
    }
};

LocalBackend::LocalBackend(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

std::unique_ptr<LocalBackend> LocalBackend::Open(LocalBackendOptions options, Engine::CompletionQueue& queue,
                                                 Engine::Log& log, std::string& error) {
    const std::filesystem::path folder = options.profileFolder;
    if (std::string refused = MakeProfileFolder(folder); !refused.empty()) {
        error = std::move(refused);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(queue, log, std::move(options));
    Core::CoreOptions core;
    if (!folder.empty()) {
        core.databaseFile = (folder / "backend.sqlite").string();
        core.bucketFolder = folder / "bucket";
    }
    core.seedJson = impl->options.seedJson;
    core.houseAccountEmail = impl->options.houseAccountEmail;
    if (impl->options.fastPasswordHashing) core.passwordCost = Core::PasswordCost::Minimum();
    core.socialVerifier = impl->options.socialVerifier;
    core.buildingConfigFile = impl->options.buildingConfigFile;
    Impl* raw = impl.get();
    core.now = [raw] { return raw->requestTime.load(); };
    impl->requestTime = impl->FrameNow();
    Core::Result<std::unique_ptr<Core::BackendCore>> opened = Core::BackendCore::Open(std::move(core));
    if (!opened.Ok()) {
        error = opened.error;
        return nullptr;
    }
    impl->core = std::move(opened.value);
    impl->RestoreSession();
    // Idle, look for what another process (mealvillaged answering a meal) committed to the
    // database file; a failed look is simply tried again at the next.
    impl->worker.SetIdleTask(Impl::OtherWritersInterval, [core = impl->core.get()] { core->NoticeOtherWriters(); });
    return std::unique_ptr<LocalBackend>(new LocalBackend(std::move(impl)));
}

// Stop comes first: it lets the waiting requests finish, and those may still add or remove
// subscriptions. After it no other thread uses the core, so the rest can be unsubscribed from this
// one.
LocalBackend::~LocalBackend() {
    impl->worker.Stop();
    for (const auto& [local, id] : impl->coreSubscriptions) impl->core->Unsubscribe(id);
    if (impl->pushWatch) impl->core->Unsubscribe(*impl->pushWatch);
}

// Posts to the worker directly instead of through Impl::Post, as this look at the database is no
// request and needs neither a time nor an account.
void LocalBackend::WaitForIdle() {
    // What other processes committed so far counts as made so far, too.
    impl->worker.Post([impl = impl.get()] { impl->core->NoticeOtherWriters(); });
    impl->worker.WaitForIdle();
}

std::optional<std::string> LocalBackend::ReadAsOperator(const std::string& path, std::string& error) {
    struct Read {
        std::optional<std::string> json;
        std::string error;
    };
    // The task refers to this promise on the caller's stack. That works because the function waits
    // for the future before returning, and it requires every path through the task to set the
    // promise exactly once; a path that did not would leave the caller blocked.
    std::promise<Read> promise;
    std::future<Read> future = promise.get_future();
    // Queued like any request, so that the writes asked for before it are in the database.
    impl->Post([impl = impl.get(), path, &promise] {
        // Reads with the admin identity and skips Who, so it works whoever is signed in, or
        // nobody.
        Core::Result<std::optional<std::string>> read = impl->core->Get(Core::Identity::Admin(), path);
        if (!read.Ok()) {
            promise.set_value(Read{std::nullopt, "cannot read " + path + ": " + read.error});
            return;
        }
        if (!read.value) {
            promise.set_value(Read{"null", ""});
            return;
        }
        const nlohmann::ordered_json value = nlohmann::ordered_json::parse(*read.value, nullptr, false);
        if (value.is_discarded()) {
            promise.set_value(Read{std::nullopt, "the value at " + path + " is not valid JSON"});
            return;
        }
        // Compact text with the keys in their stored order: { "b": 1, "a": 2 } comes back as
        // {"b":1,"a":2}. Invalid UTF-8 is replaced, where the default handler would throw on the
        // worker.
        promise.set_value(Read{value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), ""});
    });
    Read read = future.get();
    // On success the caller's `error` is left untouched, so the returned optional is what tells
    // success from failure.
    if (!read.json) error = std::move(read.error);
    return std::move(read.json);
}

// A created account is signed in as well. As with the other sign-ins, CurrentUser changes just
// before `done` is called, not when this returns.
void LocalBackend::CreateAccount(const std::string& email, const std::string& password, Done<AuthResult> done) {
    impl->Post([impl = impl.get(), email, password, done = std::move(done)]() mutable {
        impl->FinishSignIn(impl->core->CreateAccount(email, password), std::move(done));
    });
}

void LocalBackend::SignIn(const std::string& email, const std::string& password, Done<AuthResult> done) {
    impl->Post([impl = impl.get(), email, password, done = std::move(done)]() mutable {
        impl->FinishSignIn(impl->core->SignIn(email, password), std::move(done));
    });
}

void LocalBackend::SignInWithAccessToken(const std::string& provider, const std::string& accessToken,
                                         Done<AuthResult> done) {
    impl->Post([impl = impl.get(), provider, accessToken, done = std::move(done)]() mutable {
        impl->FinishSignIn(impl->core->SignInWithProvider(provider, accessToken), std::move(done));
    });
}

void LocalBackend::AttachEmail(const std::string& currentPassword, const std::string& email,
                               const std::string& password, Done<AuthResult> done) {
    impl->Post([impl = impl.get(), currentPassword, email, password, done = std::move(done)]() mutable {
        const Core::Result<Core::Identity> who = impl->Who();
        Core::Result<Core::UserInfo> attached =
            who.Ok() ? impl->core->AttachEmail(who.value, currentPassword, email, password)
                     : Core::Result<Core::UserInfo>::Fail(who.error);
        if (!attached.Ok()) {
            impl->worker.Complete(std::move(done), AuthResult{attached.error, false, std::nullopt});
            return;
        }
        impl->worker.ToFrame(
            [impl, done = std::move(done), changed = ToUser(attached.value)] { impl->desk.Attached(changed, done); });
    });
}

void LocalBackend::SignOut() {
    impl->desk.SignedOut();
    impl->Post([impl = impl.get()] {
        if (!impl->session.IdToken().empty()) impl->core->SignOut(impl->session.IdToken());
        impl->session.End();
        impl->StopPush();
        impl->sessionAccount.clear();
    });
}

std::optional<BackendUser> LocalBackend::CurrentUser() const { return impl->desk.User(); }

// Renews even if the session has not expired. There is no completion; a failure shows as
// CurrentUser becoming empty.
void LocalBackend::RenewSession() {
    impl->Post([impl = impl.get()] {
        if (!impl->sessionAccount.empty()) impl->Renew();
    });
}

void LocalBackend::Set(const std::string& path, const std::string& json, Done<BackendStatus> done) {
    std::optional<DeliveryDesk::NewWrite> write = impl->desk.Take(path, json);
    if (!write) {
        // Through the worker all the same, so it completes after the requests made before it.
        impl->Post([impl = impl.get(), done = std::move(done)]() mutable {
            impl->worker.Complete(std::move(done), BackendStatus{DeliveryDesk::notJson});
        });
        return;
    }
    impl->Post([impl = impl.get(), path, write = std::move(*write), done = std::move(done)]() mutable {
        Core::Result<JsonText> stored = impl->Store(path, write.value, write.base);
        impl->worker.ToFrame([impl, path, stored, done = std::move(done)] {
            impl->desk.Written(path, stored.Ok() ? std::optional<JsonText>(stored.value) : std::nullopt, stored.error,
                               done);
        });
    });
}

void LocalBackend::GetOnce(const std::string& path, Done<ValueResult> done) {
    impl->Post([impl = impl.get(), path, done = std::move(done)]() mutable {
        const Core::Result<Core::Identity> who = impl->Who();
        Core::Result<std::optional<std::string>> value =
            who.Ok() ? impl->core->Get(who.value, path) : Core::Result<std::optional<std::string>>::Fail(who.error);
        impl->worker.ToFrame([impl, path, result = ValueResult{value.error, value.value}, done = std::move(done)] {
            impl->desk.Read(path, result, done);
        });
    });
}

Backend::SubscriptionId LocalBackend::Subscribe(const std::string& path, Done<ValueResult> onValue) {
    const SubscriptionId id = impl->desk.Open(path, std::move(onValue));
    impl->Post([impl = impl.get(), id, path] {
        // Runs on whichever thread is calling into the core (only ever the worker here).
        auto notify = [impl, id](const std::optional<std::string>& json) {
            impl->worker.ToFrame([impl, id, json] { impl->desk.Deliver(id, json); });
        };
        const Core::Result<Core::Identity> who = impl->Who();
        Core::Result<Core::SubscriptionId> subscribed = who.Ok() ? impl->core->Subscribe(who.value, path, notify)
                                                                 : Core::Result<Core::SubscriptionId>::Fail(who.error);
        if (subscribed.Ok()) {
            impl->coreSubscriptions[id] = subscribed.value;
            return;
        }
        impl->worker.ToFrame([impl, id, error = subscribed.error] { impl->desk.End(id, error); });
    });
    return id;
}

void LocalBackend::Unsubscribe(SubscriptionId id) {
    impl->desk.Close(id);
    impl->Post([impl = impl.get(), id] {
        const auto found = impl->coreSubscriptions.find(id);
        if (found == impl->coreSubscriptions.end()) return;
        impl->core->Unsubscribe(found->second);
        impl->coreSubscriptions.erase(found);
    });
}

void LocalBackend::QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                                       Done<KeysResult> done) {
    impl->Post([impl = impl.get(), path, field, value, done = std::move(done)]() mutable {
        const Core::Result<Core::Identity> who = impl->Who();
        Core::Result<std::vector<std::string>> keys =
            who.Ok() ? impl->core->QueryChildKeysEqual(who.value, path, field, value)
                     : Core::Result<std::vector<std::string>>::Fail(who.error);
        impl->worker.Complete(std::move(done), KeysResult{keys.error, std::move(keys.value)});
    });
}

// The file is read when the request's turn comes, not during this call, so it has to stay in place
// and unchanged until `done`.
void LocalBackend::Upload(const std::string& localFile, const std::string& objectName, Done<AddressResult> done) {
    impl->Post([impl = impl.get(), localFile, objectName, done = std::move(done)]() mutable {
        std::string error;
        const std::optional<std::string> bytes = ReadUploadFile(localFile, error);
        if (!bytes) {
            impl->worker.Complete(std::move(done), AddressResult{error, ""});
            return;
        }
        const Core::Result<Core::Identity> who = impl->Who();
        Core::Result<std::string> address =
            who.Ok() ? impl->core->Upload(who.value, objectName, *bytes) : Core::Result<std::string>::Fail(who.error);
        impl->worker.Complete(std::move(done), AddressResult{address.error, address.value});
    });
}

// Queued like the rest, so an address asked for right after an Upload is looked up once that
// upload has run.
void LocalBackend::GetDownloadAddress(const std::string& objectName, Done<AddressResult> done) {
    impl->Post([impl = impl.get(), objectName, done = std::move(done)]() mutable {
        const Core::Result<Core::Identity> who = impl->Who();
        Core::Result<std::string> address =
            who.Ok() ? impl->core->DownloadAddress(who.value, objectName) : Core::Result<std::string>::Fail(who.error);
        impl->worker.Complete(std::move(done), AddressResult{address.error, address.value});
    });
}

// With nobody signed in, `done` is not called until a sign-in. A second call replaces the
// completion of the first.
void LocalBackend::RegisterInstallation(Done<TokenResult> done) {
    impl->Post([impl = impl.get(), done = std::move(done)]() mutable {
        impl->tokenDone = std::move(done);
        impl->RegisterPush(true);
    });
}

void LocalBackend::SetMessageHandler(std::function<void(const PushMessage&)> handler) {
    impl->desk.SetMessageHandler(std::move(handler));
}

void LocalBackend::LogEvent(const std::string& name, double valueToSum, const EventParams& params) {
    // The parameters are turned into JSON here, so the task does not depend on the caller's
    // `params`.
    impl->Post([impl = impl.get(), name, valueToSum, params = EventParamsJson(params)] {
        // Events are not confirmed: one whose account has gone is dropped; one made before any
        // sign-in waits for it.
        const Core::Result<Core::Identity> who = impl->Who();
        if (who.Ok() && who.value.SignedIn()) {
            impl->core->LogEvent(who.value, name, valueToSum, params);
        } else if (who.Ok() && impl->heldEvents.size() < 64) {
            // Reached for events made for nobody. At most 64 wait, and further ones are dropped
            // until a sign-in empties the list.
            impl->heldEvents.push_back(Impl::HeldEvent{name, valueToSum, params});
        }
    });
}

// Runs on the calling thread, outside the queue. Returns an empty string when the core uses some
// verifier other than the development one.
std::string LocalBackend::IssueDevelopmentAccessToken(const std::string& provider, const std::string& subject,
                                                      const std::string& email, const std::string& displayName) const {
    const auto* verifier = dynamic_cast<const Core::DevSocialVerifier*>(&impl->core->Social());
    if (!verifier) return {};
    return verifier->Issue(provider, Core::SocialProfile{subject, email, displayName, ""});
}

std::optional<std::string> ReadSeedFile(const std::filesystem::path& file, std::string& error) {
    Core::Result<std::string> seed = Core::ReadSeedFile(file);
    if (!seed.Ok()) {
        error = seed.error;
        return std::nullopt;
    }
    return std::move(seed.value);
}

DevelopmentTokenIssuer DevelopmentTokensSignedWith(const std::string& key) {
    auto verifier = std::make_shared<Core::DevSocialVerifier>(key);
    return [verifier](const std::string& provider, const std::string& subject, const std::string& email,
                      const std::string& displayName) {
        return verifier->Issue(provider, Core::SocialProfile{subject, email, displayName, ""});
    };
}

}  // namespace Cloud
