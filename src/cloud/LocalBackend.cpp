#include "cloud/LocalBackend.h"

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "cloud/BackendJson.h"
#include "cloud/JsonMerge.h"
#include "cloud/SerialWorker.h"
#include "cloud/SessionKeeper.h"
#include "cloud/UploadFile.h"
#include "cloud/WriteBases.h"
#include "core/BackendCore.h"
#include "core/ETag.h"
#include "core/FileStore.h"
#include "engine/Clock.h"

namespace Cloud {
namespace {

BackendUser ToUser(const Core::UserInfo& info) { return BackendUser{info.id, info.email, info.displayName, info.photoUrl}; }

}  // namespace

struct LocalBackend::Impl {
    LocalBackendOptions options;
    std::unique_ptr<Core::BackendCore> core;

    // Frame thread only.
    std::optional<BackendUser> user;
    std::set<SubscriptionId> active;
    std::function<void(const PushMessage&)> messageHandler;
    SubscriptionId nextId = 1;
    WriteBases bases;

    // Worker thread only.
    SessionKeeper session;
    std::map<SubscriptionId, Core::SubscriptionId> coreSubscriptions;
    std::optional<Core::SubscriptionId> pushWatch;

    // The time of the request being run, taken on the frame thread when it was made.
    std::atomic<int64_t> requestTime{0};

    // What the worker hands to the frame thread checks that the worker still runs, so it
    // may reach into this object.
    SerialWorker worker;

    Impl(Engine::CompletionQueue& queue, Engine::Log& log, LocalBackendOptions options)
        : options(std::move(options)),
          session(this->options.keepSession ? this->options.profileFolder : std::filesystem::path(), log),
          worker(queue) {}

    int64_t FrameNow() const {
        if (options.clock) return options.clock->UtcSeconds();
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    void Post(std::function<void()> task) {
        worker.Post([this, time = FrameNow(), task = std::move(task)] {
            requestTime = time;
            task();
        });
    }

    // Worker thread: continues the session of the previous run, if it is still valid.
    void RestoreSession() {
        const std::string kept = session.Kept();
        if (kept.empty()) return;
        Core::Result<Core::Session> renewed = core->Refresh(kept);
        if (!renewed.Ok()) {
            session.End();
            return;
        }
        session.Begin(renewed.value.idToken, renewed.value.refreshToken);
        worker.ToFrame([this, restored = ToUser(renewed.value.user)] {
            if (!user) user = restored;
        });
    }

    // The caller behind the current session, renewing it when it has expired.
    Core::Identity Who() {
        if (session.IdToken().empty()) return Core::Identity::Anonymous();
        Core::Result<Core::Identity> identity = core->Authenticate(session.IdToken());
        if (identity.Ok()) return identity.value;
        Core::Result<Core::Session> renewed = core->Refresh(session.RefreshToken());
        if (!renewed.Ok()) return Core::Identity::Anonymous();
        session.Begin(renewed.value.idToken, renewed.value.refreshToken);
        identity = core->Authenticate(session.IdToken());
        return identity.Ok() ? identity.value : Core::Identity::Anonymous();
    }

    void FinishSignIn(const Core::Result<Core::Session>& signedIn, Done<AuthResult> done) {
        if (!signedIn.Ok()) {
            worker.Complete(std::move(done), AuthResult{signedIn.error, false, std::nullopt});
            return;
        }
        session.Begin(signedIn.value.idToken, signedIn.value.refreshToken);
        worker.ToFrame([this, done = std::move(done), who = ToUser(signedIn.value.user)] {
            if (!user || user->id != who.id) bases.Clear();
            user = who;
            if (done) done(AuthResult{"", false, who});
        });
    }

    // Worker thread: stores a write of `mine` that started from `base`, merged with what
    // others stored meanwhile (JsonMerge.h); returns what was stored.
    Core::Result<JsonText> Store(const std::string& path, const JsonText& mine, const std::optional<JsonText>& base) {
        using R = Core::Result<JsonText>;
        const Core::Identity who = Who();
        auto plain = [&]() -> R {
            const Core::Status status = core->Set(who, path, mine.value_or("null"));
            return status.Ok() ? R::Of(mine) : R::Fail(status.error);
        };
        if (!base) return plain();
        constexpr int attempts = 16;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            Core::Result<std::optional<std::string>> current = core->Get(who, path);
            // A path the writer may write but not read (none the rules have today) takes the write as it is.
            if (!current.Ok()) return plain();
            const JsonText target = ResolveWrite(*base, mine, current.value);
            if (SameJson(target, current.value)) return R::Of(target);
            Core::Result<std::string> written =
                core->SetTagged(who, path, target.value_or("null"), Core::ETagOf(current.value));
            if (written.Ok()) return R::Of(target);
            if (written.error != Core::etagMismatch) return R::Fail(written.error);
        }
        return R::Fail("the value at " + path + " kept changing while it was written; the write was not made");
    }
};

LocalBackend::LocalBackend(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

std::unique_ptr<LocalBackend> LocalBackend::Open(LocalBackendOptions options, Engine::CompletionQueue& queue,
                                                 Engine::Log& log, std::string& error) {
    const std::filesystem::path folder = options.profileFolder;
    if (!folder.empty()) {
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        if (made) {
            error = "cannot make the profile folder " + folder.string() + ": " + made.message();
            return nullptr;
        }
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
    Impl* raw = impl.get();
    core.now = [raw] { return raw->requestTime.load(); };
    impl->requestTime = impl->FrameNow();
    Core::Result<std::unique_ptr<Core::BackendCore>> opened = Core::BackendCore::Open(std::move(core));
    if (!opened.Ok()) {
        error = opened.error;
        return nullptr;
    }
    impl->core = std::move(opened.value);
    impl->Post([raw] { raw->RestoreSession(); });
    return std::unique_ptr<LocalBackend>(new LocalBackend(std::move(impl)));
}

LocalBackend::~LocalBackend() {
    impl->worker.Stop();
    for (const auto& [local, id] : impl->coreSubscriptions) impl->core->Unsubscribe(id);
    if (impl->pushWatch) impl->core->Unsubscribe(*impl->pushWatch);
}

void LocalBackend::WaitForIdle() { impl->worker.WaitForIdle(); }

std::optional<std::string> LocalBackend::ReadAsOperator(const std::string& path, std::string& error) {
    struct Read {
        std::optional<std::string> json;
        std::string error;
    };
    std::promise<Read> promise;
    std::future<Read> future = promise.get_future();
    // Queued like any request, so that the writes asked for before it are in the database.
    impl->Post([impl = impl.get(), path, &promise] {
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
        promise.set_value(Read{value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), ""});
    });
    Read read = future.get();
    if (!read.json) error = std::move(read.error);
    return std::move(read.json);
}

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

void LocalBackend::SignOut() {
    impl->user.reset();
    impl->bases.Clear();
    impl->Post([impl = impl.get()] {
        if (!impl->session.IdToken().empty()) impl->core->SignOut(impl->session.IdToken());
        impl->session.End();
    });
}

std::optional<BackendUser> LocalBackend::CurrentUser() const { return impl->user; }

void LocalBackend::Set(const std::string& path, const std::string& json, Done<BackendStatus> done) {
    bool valid = true;
    const JsonText mine = CanonicalJson(json, &valid);
    if (!valid) {
        // Refused by the core as it stands, with the core's own words.
        impl->Post([impl = impl.get(), path, json, done = std::move(done)]() mutable {
            const Core::Status status = impl->core->Set(impl->Who(), path, json);
            impl->worker.Complete(std::move(done), BackendStatus{status.error});
        });
        return;
    }
    const std::optional<JsonText> base = impl->bases.Write(path, mine);
    impl->Post([impl = impl.get(), path, mine, base, done = std::move(done)]() mutable {
        Core::Result<JsonText> stored = impl->Store(path, mine, base);
        impl->worker.ToFrame([impl, path, stored, done = std::move(done)] {
            impl->bases.Confirmed(path, stored.Ok() ? std::optional<JsonText>(stored.value) : std::nullopt);
            if (done) done(BackendStatus{stored.error});
        });
    });
}

void LocalBackend::GetOnce(const std::string& path, Done<ValueResult> done) {
    impl->Post([impl = impl.get(), path, done = std::move(done)]() mutable {
        Core::Result<std::optional<std::string>> value = impl->core->Get(impl->Who(), path);
        impl->worker.ToFrame([impl, path, value, done = std::move(done)] {
            if (value.Ok()) impl->bases.Seen(path, value.value);
            if (done) done(ValueResult{value.error, value.value});
        });
    });
}

Backend::SubscriptionId LocalBackend::Subscribe(const std::string& path, Done<ValueResult> onValue) {
    const SubscriptionId id = impl->nextId++;
    impl->active.insert(id);
    auto callback = std::make_shared<Done<ValueResult>>(std::move(onValue));
    impl->Post([impl = impl.get(), id, path, callback] {
        // Runs on whichever thread is calling into the core (only ever the worker here).
        auto notify = [impl, id, path, callback](const std::optional<std::string>& json) {
            impl->worker.ToFrame([impl, id, path, callback, json] {
                if (!impl->active.count(id)) return;
                impl->bases.Seen(path, json);
                if (*callback) (*callback)(ValueResult{"", json});
            });
        };
        Core::Result<Core::SubscriptionId> subscribed = impl->core->Subscribe(impl->Who(), path, notify);
        if (subscribed.Ok()) {
            impl->coreSubscriptions[id] = subscribed.value;
            return;
        }
        impl->worker.ToFrame([impl, id, callback, error = subscribed.error] {
            if (!impl->active.erase(id)) return;
            if (*callback) (*callback)(ValueResult{error, std::nullopt});
        });
    });
    return id;
}

void LocalBackend::Unsubscribe(SubscriptionId id) {
    impl->active.erase(id);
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
        Core::Result<std::vector<std::string>> keys = impl->core->QueryChildKeysEqual(impl->Who(), path, field, value);
        impl->worker.Complete(std::move(done), KeysResult{keys.error, std::move(keys.value)});
    });
}

void LocalBackend::Upload(const std::string& localFile, const std::string& objectName, Done<AddressResult> done) {
    impl->Post([impl = impl.get(), localFile, objectName, done = std::move(done)]() mutable {
        std::string error;
        const std::optional<std::string> bytes = ReadUploadFile(localFile, error);
        if (!bytes) {
            impl->worker.Complete(std::move(done), AddressResult{error, ""});
            return;
        }
        Core::Result<std::string> address = impl->core->Upload(impl->Who(), objectName, *bytes);
        impl->worker.Complete(std::move(done), AddressResult{address.error, address.value});
    });
}

void LocalBackend::GetDownloadAddress(const std::string& objectName, Done<AddressResult> done) {
    impl->Post([impl = impl.get(), objectName, done = std::move(done)]() mutable {
        Core::Result<std::string> address = impl->core->DownloadAddress(impl->Who(), objectName);
        impl->worker.Complete(std::move(done), AddressResult{address.error, address.value});
    });
}

void LocalBackend::RegisterInstallation(Done<TokenResult> done) {
    impl->Post([impl = impl.get(), done = std::move(done)]() mutable {
        Core::Result<std::string> token = impl->core->RegisterInstallation(impl->Who(), impl->options.installationId);
        if (token.Ok() && !impl->pushWatch) {
            auto deliver = [impl](const std::optional<std::string>& json) {
                if (!json) return;
                impl->worker.ToFrame([impl, message = ParsePushMessage(*json)] {
                    if (impl->messageHandler) impl->messageHandler(message);
                });
            };
            Core::Result<Core::SubscriptionId> watch = impl->core->WatchPush(token.value, deliver);
            if (watch.Ok()) impl->pushWatch = watch.value;
        }
        impl->worker.Complete(std::move(done), TokenResult{token.error, token.value});
    });
}

void LocalBackend::SetMessageHandler(std::function<void(const PushMessage&)> handler) {
    impl->messageHandler = std::move(handler);
}

void LocalBackend::LogEvent(const std::string& name, double valueToSum, const EventParams& params) {
    impl->Post([impl = impl.get(), name, valueToSum, params = EventParamsJson(params)] {
        impl->core->LogEvent(impl->Who(), name, valueToSum, params);
    });
}

std::string LocalBackend::IssueDevelopmentAccessToken(const std::string& provider, const std::string& subject,
                                                      const std::string& email, const std::string& displayName) const {
    const auto* verifier = dynamic_cast<const Core::DevSocialVerifier*>(&impl->core->Social());
    if (!verifier) return {};
    return verifier->Issue(provider, Core::SocialProfile{subject, email, displayName, ""});
}

}  // namespace Cloud
