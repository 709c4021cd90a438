#include "cloud/LocalBackend.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/BackendCore.h"
#include "core/FileStore.h"
#include "engine/Clock.h"
#include "engine/CompletionQueue.h"
#include "engine/Log.h"
#include "engine/Prefs.h"

namespace Cloud {
namespace {

// What only the frame thread touches; completions check `alive` before calling back.
struct FrameSide {
    bool alive = true;
    std::optional<BackendUser> user;
    std::set<Backend::SubscriptionId> active;
    std::function<void(const PushMessage&)> messageHandler;
};

BackendUser ToUser(const Core::UserInfo& info) { return BackendUser{info.id, info.email, info.displayName, info.photoUrl}; }

std::string Text(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

PushMessage ParseMessage(const std::string& json) {
    PushMessage message;
    const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
    if (!value.is_object()) return message;
    message.from = Text(value, "from");
    message.link = Text(value, "link");
    if (const auto note = value.find("notification"); note != value.end() && note->is_object()) {
        PushNotification notification{Text(*note, "title"), Text(*note, "body"), std::nullopt};
        if (const auto android = note->find("android"); android != note->end() && android->is_object()) {
            notification.androidChannelId = Text(*android, "channel_id");
        }
        message.notification = std::move(notification);
    }
    if (const auto data = value.find("data"); data != value.end() && data->is_object()) {
        for (const auto& [key, item] : data->items()) {
            message.data.emplace_back(key, item.is_string() ? item.get<std::string>() : item.dump());
        }
    }
    return message;
}

std::string EncodeParams(const EventParams& params) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, value] : params) {
        std::visit([&, &key = name](const auto& v) { object[key] = v; }, value);
    }
    // A parameter typed by the player may hold broken text; it must not end the frame.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

struct LocalBackend::Impl {
    Engine::CompletionQueue& queue;
    LocalBackendOptions options;
    std::unique_ptr<Core::BackendCore> core;
    std::shared_ptr<FrameSide> frame = std::make_shared<FrameSide>();
    SubscriptionId nextId = 1;

    // Worker side: only the worker thread touches these.
    std::string idToken;
    std::string refreshToken;
    std::map<SubscriptionId, Core::SubscriptionId> coreSubscriptions;
    // The refresh token of the signed-in account, encrypted in the profile, so that the next
    // run of the game continues the same session (the saved player id is resumed without a
    // new sign-in). None without a profile folder.
    Engine::Log sessionLog;
    std::unique_ptr<Engine::ProtectedStore> sessionStore;
    // Push registrations belong to an account: asked for once, made when someone is signed
    // in, and made again for the next account that signs in on this installation.
    std::optional<Core::SubscriptionId> pushWatch;
    std::string pushAccount;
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

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> tasks;
    bool running = false;
    bool stopping = false;
    std::thread worker;

    Impl(Engine::CompletionQueue& queue, LocalBackendOptions options) : queue(queue), options(std::move(options)) {}

    int64_t FrameNow() const {
        if (options.clock) return options.clock->UtcSeconds();
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    void Run() {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [&] { return stopping || !tasks.empty(); });
            if (tasks.empty()) break;  // stopping, and nothing left to carry out
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            running = true;
            lock.unlock();
            task();
            lock.lock();
            running = false;
            if (tasks.empty()) idle.notify_all();
        }
        idle.notify_all();
    }

    void Post(std::function<void()> task) {
        const int64_t time = FrameNow();
        {
            std::lock_guard lock(mutex);
            tasks.push_back([this, time, task = std::move(task)] {
                requestTime = time;
                task();
            });
        }
        wake.notify_one();
    }

    template <class R>
    void Complete(Done<R> done, R result) {
        if (!done) return;
        queue.Post([frame = frame, done = std::move(done), result = std::move(result)] {
            if (frame->alive) done(result);
        });
    }

    static constexpr const char* SessionKey = "refreshToken";

    // Worker thread: remembers (or forgets, when empty) the session for the next run.
    void KeepSession(const std::string& token) {
        refreshToken = token;
        if (!sessionStore) return;
        if (token.empty()) {
            sessionStore->Delete(SessionKey);
        } else {
            sessionStore->Set(SessionKey, token);
        }
    }

    // Worker thread: continues the session of the previous run, if it is still valid.
    void RestoreSession() {
        if (!sessionStore) return;
        const std::optional<std::string> saved = sessionStore->Get(SessionKey);
        if (!saved || saved->empty()) return;
        Core::Result<Core::Session> renewed = core->Refresh(*saved);
        if (!renewed.Ok()) {
            KeepSession("");
            return;
        }
        idToken = renewed.value.idToken;
        KeepSession(renewed.value.refreshToken);
        BackendUser user = ToUser(renewed.value.user);
        queue.Post([frame = frame, user] {
            if (frame->alive && !frame->user) frame->user = user;
        });
    }

    // The caller behind the current session, renewing it when it has expired.
    Core::Identity Who() {
        if (idToken.empty()) return Core::Identity::Anonymous();
        Core::Result<Core::Identity> identity = core->Authenticate(idToken);
        if (identity.Ok()) return identity.value;
        Core::Result<Core::Session> renewed = core->Refresh(refreshToken);
        if (!renewed.Ok()) return Core::Identity::Anonymous();
        idToken = renewed.value.idToken;
        KeepSession(renewed.value.refreshToken);
        identity = core->Authenticate(idToken);
        return identity.Ok() ? identity.value : Core::Identity::Anonymous();
    }

    // Worker thread. `asked`: the game asked now, so it hears the token even when unchanged.
    void RegisterPush(bool asked) {
        if (!tokenDone) return;
        const Core::Identity who = Who();
        if (who.userId.empty() || (!asked && who.userId == pushAccount)) return;
        Core::Result<std::string> token = core->RegisterInstallation(who, options.installationId);
        if (token.Ok() && who.userId != pushAccount) {
            StopPush();
            auto deliver = [queue = &queue, frame = frame](const std::optional<std::string>& json) {
                if (!json) return;
                queue->Post([frame, message = ParseMessage(*json)] {
                    if (frame->alive && frame->messageHandler) frame->messageHandler(message);
                });
            };
            Core::Result<Core::SubscriptionId> watch = core->WatchPush(who, token.value, deliver);
            if (watch.Ok()) {
                pushWatch = watch.value;
                pushAccount = who.userId;
            }
        }
        Complete(Done<TokenResult>(tokenDone), TokenResult{token.error, token.value});
    }

    void StopPush() {
        if (pushWatch) core->Unsubscribe(*pushWatch);
        pushWatch.reset();
        pushAccount.clear();
    }

    void SendHeldEvents() {
        const Core::Identity who = Who();
        if (!who.SignedIn()) return;
        for (const HeldEvent& event : heldEvents) core->LogEvent(who, event.name, event.value, event.params);
        heldEvents.clear();
    }

    void FinishSignIn(const Core::Result<Core::Session>& session, Done<AuthResult> done) {
        if (!session.Ok()) {
            Complete(std::move(done), AuthResult{session.error, false, std::nullopt});
            return;
        }
        idToken = session.value.idToken;
        KeepSession(session.value.refreshToken);
        // Before the sign-in's completion, so the game has the token when it saves it.
        RegisterPush(false);
        SendHeldEvents();
        BackendUser user = ToUser(session.value.user);
        queue.Post([frame = frame, done = std::move(done), user] {
            if (!frame->alive) return;
            frame->user = user;
            if (done) done(AuthResult{"", false, user});
        });
    }
};

LocalBackend::LocalBackend(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

std::unique_ptr<LocalBackend> LocalBackend::Open(LocalBackendOptions options, Engine::CompletionQueue& queue,
                                                 std::string& error) {
    auto impl = std::make_unique<Impl>(queue, std::move(options));
    Core::CoreOptions core;
    const std::filesystem::path& folder = impl->options.profileFolder;
    if (!folder.empty()) {
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        if (made) {
            error = "cannot make the profile folder " + folder.string() + ": " + made.message();
            return nullptr;
        }
        core.databaseFile = (folder / "backend.sqlite").string();
        core.bucketFolder = folder / "bucket";
        impl->sessionStore = std::make_unique<Engine::ProtectedStore>(folder / "session", impl->sessionLog);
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
    impl->worker = std::thread([raw] { raw->Run(); });
    return std::unique_ptr<LocalBackend>(new LocalBackend(std::move(impl)));
}

LocalBackend::~LocalBackend() {
    {
        std::lock_guard lock(impl->mutex);
        impl->stopping = true;
    }
    impl->wake.notify_one();
    if (impl->worker.joinable()) impl->worker.join();
    for (const auto& [local, id] : impl->coreSubscriptions) impl->core->Unsubscribe(id);
    if (impl->pushWatch) impl->core->Unsubscribe(*impl->pushWatch);
    impl->frame->alive = false;
}

void LocalBackend::WaitForIdle() {
    std::unique_lock lock(impl->mutex);
    impl->idle.wait(lock, [&] { return impl->tasks.empty() && !impl->running; });
}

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
    impl->frame->user.reset();
    impl->Post([impl = impl.get()] {
        if (!impl->idToken.empty()) impl->core->SignOut(impl->idToken);
        impl->idToken.clear();
        impl->KeepSession("");
        impl->StopPush();
    });
}

std::optional<BackendUser> LocalBackend::CurrentUser() const { return impl->frame->user; }

void LocalBackend::Set(const std::string& path, const std::string& json, Done<BackendStatus> done) {
    impl->Post([impl = impl.get(), path, json, done = std::move(done)]() mutable {
        const Core::Status status = impl->core->Set(impl->Who(), path, json);
        impl->Complete(std::move(done), BackendStatus{status.error});
    });
}

void LocalBackend::GetOnce(const std::string& path, Done<ValueResult> done) {
    impl->Post([impl = impl.get(), path, done = std::move(done)]() mutable {
        Core::Result<std::optional<std::string>> value = impl->core->Get(impl->Who(), path);
        impl->Complete(std::move(done), ValueResult{value.error, std::move(value.value)});
    });
}

Backend::SubscriptionId LocalBackend::Subscribe(const std::string& path, Done<ValueResult> onValue) {
    const SubscriptionId id = impl->nextId++;
    impl->frame->active.insert(id);
    auto callback = std::make_shared<Done<ValueResult>>(std::move(onValue));
    impl->Post([impl = impl.get(), id, path, callback] {
        // Runs on the thread delivering the core's notifications: hand over to the frame thread.
        auto notify = [queue = &impl->queue, frame = impl->frame, id, callback](const std::optional<std::string>& json) {
            queue->Post([frame, id, callback, json] {
                if (frame->alive && frame->active.count(id) && *callback) (*callback)(ValueResult{"", json});
            });
        };
        Core::Result<Core::SubscriptionId> subscribed = impl->core->Subscribe(impl->Who(), path, notify);
        if (subscribed.Ok()) {
            impl->coreSubscriptions[id] = subscribed.value;
            return;
        }
        impl->queue.Post([frame = impl->frame, id, callback, error = subscribed.error] {
            if (!frame->alive || !frame->active.erase(id)) return;
            if (*callback) (*callback)(ValueResult{error, std::nullopt});
        });
    });
    return id;
}

void LocalBackend::Unsubscribe(SubscriptionId id) {
    impl->frame->active.erase(id);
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
        impl->Complete(std::move(done), KeysResult{keys.error, std::move(keys.value)});
    });
}

void LocalBackend::Upload(const std::string& localFile, const std::string& objectName, Done<AddressResult> done) {
    impl->Post([impl = impl.get(), localFile, objectName, done = std::move(done)]() mutable {
        const std::string prefix = "file://";
        const std::filesystem::path file =
            localFile.starts_with(prefix) ? localFile.substr(prefix.size()) : localFile;
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (error) {
            impl->Complete(std::move(done), AddressResult{"cannot read the file to upload: " + file.string(), ""});
            return;
        }
        if (size > Core::maxObjectBytes) {
            impl->Complete(std::move(done), AddressResult{"the file to upload is larger than 10 MiB", ""});
            return;
        }
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!in.good() && !in.eof()) {
            impl->Complete(std::move(done), AddressResult{"cannot read the file to upload: " + file.string(), ""});
            return;
        }
        Core::Result<std::string> address = impl->core->Upload(impl->Who(), objectName, bytes.str());
        impl->Complete(std::move(done), AddressResult{address.error, address.value});
    });
}

void LocalBackend::GetDownloadAddress(const std::string& objectName, Done<AddressResult> done) {
    impl->Post([impl = impl.get(), objectName, done = std::move(done)]() mutable {
        Core::Result<std::string> address = impl->core->DownloadAddress(impl->Who(), objectName);
        impl->Complete(std::move(done), AddressResult{address.error, address.value});
    });
}

void LocalBackend::RegisterInstallation(Done<TokenResult> done) {
    impl->Post([impl = impl.get(), done = std::move(done)]() mutable {
        impl->tokenDone = std::move(done);
        impl->RegisterPush(true);
    });
}

void LocalBackend::SetMessageHandler(std::function<void(const PushMessage&)> handler) {
    impl->frame->messageHandler = std::move(handler);
}

void LocalBackend::LogEvent(const std::string& name, double valueToSum, const EventParams& params) {
    impl->Post([impl = impl.get(), name, valueToSum, params = EncodeParams(params)] {
        const Core::Identity who = impl->Who();
        if (who.SignedIn()) {
            impl->core->LogEvent(who, name, valueToSum, params);
        } else if (impl->heldEvents.size() < 64) {
            impl->heldEvents.push_back(Impl::HeldEvent{name, valueToSum, params});
        }
    });
}

std::string LocalBackend::IssueDevelopmentAccessToken(const std::string& provider, const std::string& subject,
                                                      const std::string& email, const std::string& displayName) const {
    const auto* verifier = dynamic_cast<const Core::DevSocialVerifier*>(&impl->core->Social());
    if (!verifier) return {};
    return verifier->Issue(provider, Core::SocialProfile{subject, email, displayName, ""});
}

}  // namespace Cloud
