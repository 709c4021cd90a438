// The rest transport: the REST client on the network thread of its libcurl link.
//
// The client's network side is touched on that thread alone: each call below posts its
// work there. Its frame side (the delivery desk) is the caller's, changed here on the frame
// thread before the work is posted, as the answers the client posts back run there too.
#include "cloud/RestBackend.h"

#include <future>

#include "cloud/HttpTransfers.h"
#include "cloud/RestAnswers.h"
#include "cloud/RestClient.h"
#include "cloud/TransportOpening.h"

namespace Cloud {

// The link goes first: its thread stops before the client it calls back into.
struct RestBackend::Parts {
    std::unique_ptr<HttpTransfers> net;
    std::unique_ptr<RestClient> client;
    ~Parts() {
        if (client) *client->alive = false;
        net.reset();
    }
    // Runs `step` with the client on the network thread.
    template <class Step>
    void Post(Step step) {
        net->Post([client = client.get(), step = std::move(step)]() mutable { step(*client); });
    }
};

RestBackend::RestBackend(std::unique_ptr<Parts> parts) : parts(std::move(parts)) {}

RestBackend::~RestBackend() = default;

std::unique_ptr<RestBackend> RestBackend::Open(RestBackendOptions options, Engine::CompletionQueue& queue,
                                               Engine::Log& log, std::string& error) {
    if (std::string refused = PrepareServerTransport(options.address, options.profileFolder); !refused.empty()) {
        error = std::move(refused);
        return nullptr;
    }
    auto parts = std::make_unique<Parts>();
    parts->net = std::make_unique<HttpTransfers>();
    if (!parts->net->StartError().empty()) {
        error = parts->net->StartError();
        return nullptr;
    }
    parts->client = std::make_unique<RestClient>(std::move(options), queue, log, *parts->net, nullptr);
    // Nothing runs on the network thread yet: the kept player is named before it starts.
    parts->client->NameKeptPlayer();
    HttpTransfers& net = *parts->net;
    parts->Post([&net](RestClient& client) {
        net.SetBusyCheck([&client] { return client.AwaitingFirstValues(); });
        client.Continue();
    });
    return std::unique_ptr<RestBackend>(new RestBackend(std::move(parts)));
}

void RestBackend::WaitForIdle() { parts->net->WaitForIdle(); }

std::optional<std::string> RestBackend::ReadNow(const std::string& path, std::string& error) {
    struct Read {
        std::optional<std::string> json;
        std::string error;
    };
    auto promise = std::make_shared<std::promise<Read>>();
    std::future<Read> future = promise->get_future();
    parts->Post([path, promise](RestClient& client) {
        client.Request(client.Call("GET", client.DatabaseUrl(path)), true, [&client, path, promise](HttpAnswer answer) {
            if (answer.status != 200) {
                promise->set_value(Read{std::nullopt, "cannot read " + path + ": " + client.Failure(answer)});
                return;
            }
            promise->set_value(Read{BodyValue(answer).value_or("null"), ""});
        });
    });
    if (future.wait_for(parts->client->options.requestTimeout * 2) != std::future_status::ready) {
        error = "cannot read " + path + ": the backend did not answer in time";
        return std::nullopt;
    }
    Read read = future.get();
    if (!read.json) error = std::move(read.error);
    return std::move(read.json);
}

void RestBackend::CreateAccount(const std::string& email, const std::string& password, Done<AuthResult> done) {
    parts->Post([email, password, done = std::move(done)](RestClient& client) mutable {
        client.CreateAccount(email, password, std::move(done));
    });
}

void RestBackend::SignIn(const std::string& email, const std::string& password, Done<AuthResult> done) {
    parts->Post([email, password, done = std::move(done)](RestClient& client) mutable {
        client.SignIn(email, password, std::move(done));
    });
}

void RestBackend::SignInWithAccessToken(const std::string& provider, const std::string& accessToken,
                                        Done<AuthResult> done) {
    parts->Post([provider, accessToken, done = std::move(done)](RestClient& client) mutable {
        client.SignInWithAccessToken(provider, accessToken, std::move(done));
    });
}

void RestBackend::AttachEmail(const std::string& currentPassword, const std::string& email, const std::string& password,
                              Done<AuthResult> done) {
    parts->Post([currentPassword, email, password, done = std::move(done)](RestClient& client) mutable {
        client.AttachEmail(currentPassword, email, password, std::move(done));
    });
}

void RestBackend::SignOut() {
    parts->client->desk.SignedOut();
    parts->Post([](RestClient& client) { client.SignOut(); });
}

void RestBackend::RenewSession() {
    // Renewed a quarter of its life ahead anyway; this renews it now, as the game asks.
    parts->Post([](RestClient& client) { client.Renew(""); });
}

std::optional<BackendUser> RestBackend::CurrentUser() const { return parts->client->desk.User(); }

void RestBackend::Set(const std::string& path, const std::string& json, Done<BackendStatus> done) {
    RestClient& client = *parts->client;
    std::optional<DeliveryDesk::NewWrite> write = client.desk.Take(path, json);
    if (!write) {
        client.Complete(std::move(done), BackendStatus{DeliveryDesk::notJson});
        return;
    }
    parts->Post([path, write = std::move(*write), done = std::move(done)](RestClient& client) mutable {
        client.Write(path, write.value, write.base, std::move(done));
    });
}

void RestBackend::GetOnce(const std::string& path, Done<ValueResult> done) {
    parts->Post([path, done = std::move(done)](RestClient& client) mutable { client.GetOnce(path, std::move(done)); });
}

Backend::SubscriptionId RestBackend::Subscribe(const std::string& path, Done<ValueResult> onValue) {
    const SubscriptionId id = parts->client->desk.Open(path, std::move(onValue));
    parts->Post([id, path](RestClient& client) { client.Subscribe(id, path); });
    return id;
}

void RestBackend::Unsubscribe(SubscriptionId id) {
    parts->client->desk.Close(id);
    parts->Post([id](RestClient& client) { client.Unsubscribe(id); });
}

void RestBackend::QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                                      Done<KeysResult> done) {
    parts->Post([path, field, value, done = std::move(done)](RestClient& client) mutable {
        client.QueryChildKeysEqual(path, field, value, std::move(done));
    });
}

void RestBackend::Upload(const std::string& localFile, const std::string& objectName, Done<AddressResult> done) {
    parts->Post([localFile, objectName, done = std::move(done)](RestClient& client) mutable {
        client.Upload(localFile, objectName, std::move(done));
    });
}

void RestBackend::GetDownloadAddress(const std::string& objectName, Done<AddressResult> done) {
    parts->Post([objectName, done = std::move(done)](RestClient& client) mutable {
        client.GetDownloadAddress(objectName, std::move(done));
    });
}

void RestBackend::RegisterInstallation(Done<TokenResult> done) {
    parts->Post([done = std::move(done)](RestClient& client) mutable { client.RegisterInstallation(std::move(done)); });
}

void RestBackend::SetMessageHandler(std::function<void(const PushMessage&)> handler) {
    parts->client->desk.SetMessageHandler(std::move(handler));
}

void RestBackend::LogEvent(const std::string& name, double valueToSum, const EventParams& params) {
    parts->Post([name, valueToSum, params](RestClient& client) { client.LogEvent(name, valueToSum, params); });
}

}  // namespace Cloud
