/*
 * Hands the game's backend calls on to a RestClient that talks through the page's fetch, both held
 * in one Parts object. Open settles the options, builds the fetch and then the client on top of
 * it, and starts the client before the caller gets the object. Most calls go straight to the
 * client; the current user, sign-out, writes, subscriptions and the push message handler involve
 * the client's desk. Where a call needs both, the desk's step comes first.
 */
#include "cloud/BrowserBackend.h"

#include "cloud/BrowserFetch.h"
#include "cloud/RestClient.h"
#include "cloud/TransportOpening.h"

namespace Cloud {
namespace {

// The ceiling Open puts on streamLimit: 0 or 5 becomes 3, while 2 stays 2.
constexpr size_t maxDatabaseStreams = 3;

}  // namespace

// The page's fetch and the protocol's client on it; the fetch goes first, so that nothing
// in flight calls back into a client that is gone.
struct BrowserBackend::Parts {
    std::unique_ptr<BrowserFetch> net;
    std::unique_ptr<RestClient> client;
    // Members are destroyed in reverse order of declaration, which would take the client before
    // the fetch it was built on, so the fetch is reset by hand. The client is null if building it
    // threw in Open.
    ~Parts() {
        if (client) *client->alive = false;
        net.reset();
    }
};

BrowserBackend::BrowserBackend(std::unique_ptr<Parts> parts) : parts(std::move(parts)) {}

// Defaulted here because the header only declares Parts, and unique_ptr needs the whole type to
// delete it.
BrowserBackend::~BrowserBackend() = default;

std::unique_ptr<BrowserBackend> BrowserBackend::Open(BrowserBackendOptions options, Engine::CompletionQueue& queue,
                                                     Engine::Log& log, std::string& error) {
    // Filled in before PrepareServerTransport, which is given the address to use.
    if (options.address.empty()) options.address = BrowserFetch::PageOrigin();
    // A page has about six connections to its server (HTTP/1.1), and each stream holds one:
    // three for database streams and one for push messages leave room for requests.
    if (options.streamLimit == 0 || options.streamLimit > maxDatabaseStreams) options.streamLimit = maxDatabaseStreams;
    // An empty text means the transport may go ahead. On a refusal nothing has been built yet, and
    // the caller gets null with the reason in `error`.
    if (std::string refused = PrepareServerTransport(options.address, options.profileFolder); !refused.empty()) {
        error = std::move(refused);
        return nullptr;
    }
    auto parts = std::make_unique<Parts>();
    parts->net = std::make_unique<BrowserFetch>();
    parts->client =
        std::make_unique<RestClient>(std::move(options), queue, log, *parts->net, &BrowserFetch::ProfileChanged);
    // This pointer stays good when `parts` is moved below: the move passes on ownership and leaves
    // the Parts object where it is.
    RestClient* client = parts->client.get();
    parts->net->OnOnline([client] { client->NetworkBack(); });
    client->Begin();
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<BrowserBackend>(new BrowserBackend(std::move(parts)));
}

size_t BrowserBackend::UnsentWrites() const { return parts->client->UnsentWrites(); }

void BrowserBackend::CreateAccount(const std::string& email, const std::string& password, Done<AuthResult> done) {
    parts->client->CreateAccount(email, password, std::move(done));
}

void BrowserBackend::SignIn(const std::string& email, const std::string& password, Done<AuthResult> done) {
    parts->client->SignIn(email, password, std::move(done));
}

void BrowserBackend::SignInWithAccessToken(const std::string& provider, const std::string& accessToken,
                                           Done<AuthResult> done) {
    parts->client->SignInWithAccessToken(provider, accessToken, std::move(done));
}

void BrowserBackend::AttachEmail(const std::string& currentPassword, const std::string& email,
                                 const std::string& password, Done<AuthResult> done) {
    parts->client->AttachEmail(currentPassword, email, password, std::move(done));
}

void BrowserBackend::RenewSession() { parts->client->Renew(""); }

// The desk is told first, and CurrentUser reads the desk, so the change shows at once without
// waiting for the client's own sign-out.
void BrowserBackend::SignOut() {
    RestClient& client = *parts->client;
    client.desk.SignedOut();
    client.SignOut();
}

std::optional<BackendUser> BrowserBackend::CurrentUser() const { return parts->client->desk.User(); }

// The desk takes the text before anything is sent and returns the value with the base it was made
// on, which the client's write needs. Text it cannot take is not written, but the caller still
// gets its completion, with the notJson error.
void BrowserBackend::Set(const std::string& path, const std::string& json, Done<BackendStatus> done) {
    RestClient& client = *parts->client;
    std::optional<DeliveryDesk::NewWrite> write = client.desk.Take(path, json);
    if (!write) {
        client.Complete(std::move(done), BackendStatus{DeliveryDesk::notJson});
        return;
    }
    client.Write(path, write->value, write->base, std::move(done));
}

void BrowserBackend::GetOnce(const std::string& path, Done<ValueResult> done) {
    parts->client->GetOnce(path, std::move(done));
}

// The id comes from the desk, so the subscription is already open there when the client starts to
// fetch values for it.
Backend::SubscriptionId BrowserBackend::Subscribe(const std::string& path, Done<ValueResult> onValue) {
    const SubscriptionId id = parts->client->desk.Open(path, std::move(onValue));
    parts->client->Subscribe(id, path);
    return id;
}

void BrowserBackend::Unsubscribe(SubscriptionId id) {
    parts->client->desk.Close(id);
    parts->client->Unsubscribe(id);
}

void BrowserBackend::QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                                         Done<KeysResult> done) {
    parts->client->QueryChildKeysEqual(path, field, value, std::move(done));
}

void BrowserBackend::Upload(const std::string& localFile, const std::string& objectName, Done<AddressResult> done) {
    parts->client->Upload(localFile, objectName, std::move(done));
}

void BrowserBackend::GetDownloadAddress(const std::string& objectName, Done<AddressResult> done) {
    parts->client->GetDownloadAddress(objectName, std::move(done));
}

void BrowserBackend::RegisterInstallation(Done<TokenResult> done) {
    parts->client->RegisterInstallation(std::move(done));
}

void BrowserBackend::SetMessageHandler(std::function<void(const PushMessage&)> handler) {
    parts->client->desk.SetMessageHandler(std::move(handler));
}

void BrowserBackend::LogEvent(const std::string& name, double valueToSum, const EventParams& params) {
    parts->client->LogEvent(name, valueToSum, params);
}

}  // namespace Cloud
