#include "cloud/BrowserBackend.h"

#include <algorithm>

#include "cloud/BackendJson.h"
#include "cloud/BrowserBackendImpl.h"
#include "cloud/RestAnswers.h"
#include "cloud/UploadFile.h"

namespace Cloud {

using Json = nlohmann::json;

BrowserBackend::BrowserBackend(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

std::unique_ptr<BrowserBackend> BrowserBackend::Open(BrowserBackendOptions options, Engine::CompletionQueue& queue,
                                                     Engine::Log& log, std::string& error) {
    if (options.address.empty()) options.address = BrowserFetch::PageOrigin();
    while (options.address.ends_with('/')) options.address.pop_back();
    if (!options.address.starts_with("http://") && !options.address.starts_with("https://")) {
        error = "the backend address must start with http:// or https:// (got \"" + options.address + "\")";
        return nullptr;
    }
    if (!options.profileFolder.empty()) {
        std::error_code made;
        std::filesystem::create_directories(options.profileFolder, made);
        if (made) {
            error = "cannot make the profile folder " + options.profileFolder.string() + ": " + made.message();
            return nullptr;
        }
    }
    auto impl = std::make_unique<Impl>(std::move(options), queue, log);
    Impl* raw = impl.get();
    raw->net.OnOnline([raw] { raw->NetworkBack(); });
    raw->Restore();
    raw->PumpWrites();
    return std::unique_ptr<BrowserBackend>(new BrowserBackend(std::move(impl)));
}

BrowserBackend::~BrowserBackend() { *impl->alive = false; }

size_t BrowserBackend::UnsentWrites() const { return impl->writes.All().size(); }

void BrowserBackend::CreateAccount(const std::string& email, const std::string& password, Done<AuthResult> done) {
    impl->SignInWith("signUp", Json{{"email", email}, {"password", password}, {"returnSecureToken", true}},
                     std::move(done));
}

void BrowserBackend::SignIn(const std::string& email, const std::string& password, Done<AuthResult> done) {
    impl->SignInWith("signInWithPassword", Json{{"email", email}, {"password", password}, {"returnSecureToken", true}},
                     std::move(done));
}

void BrowserBackend::SignInWithAccessToken(const std::string& provider, const std::string& accessToken,
                                           Done<AuthResult> done) {
    const std::string providerId = provider == "facebook" ? "facebook.com" : provider;
    const std::string postBody = "access_token=" + PercentEncoded(accessToken) + "&providerId=" + PercentEncoded(providerId);
    impl->SignInWith("signInWithIdp",
                     Json{{"postBody", postBody}, {"requestUri", "http://localhost"}, {"returnSecureToken", true}},
                     std::move(done));
}

void BrowserBackend::AttachEmail(const std::string& currentPassword, const std::string& email,
                                 const std::string& password, Done<AuthResult> done) {
    impl->WhenSessionReady([impl = impl.get(), currentPassword, email, password, done = std::move(done)]() mutable {
        if (impl->session.IdToken().empty()) {
            impl->Complete(std::move(done), AuthResult{"sign in first", false, std::nullopt});
            return;
        }
        const Json body = {{"idToken", impl->session.IdToken()},
                           {"email", email},
                           {"password", password},
                           {"currentPassword", currentPassword},
                           {"returnSecureToken", false}};
        impl->Request(impl->JsonCall("POST", impl->options.address + "/v1/accounts:update", body), false,
                      [impl, done = std::move(done)](HttpAnswer answer) mutable {
                          const Json reply = Json::parse(answer.body, nullptr, false);
                          const std::string id = TextField(reply, "localId");
                          if (!answer.Answered() || answer.status != 200 || id.empty()) {
                              std::string why = impl->Failure(answer);
                              if (why.starts_with("EMAIL_EXISTS")) why = EmailTakenError;
                              impl->Complete(std::move(done), AuthResult{why, false, std::nullopt});
                              return;
                          }
                          BackendUser changed{id, TextField(reply, "email"), TextField(reply, "displayName"), ""};
                          impl->ToFrame([impl, done = std::move(done), changed]() mutable {
                              if (impl->user && impl->user->id == changed.id) {
                                  changed.photoUrl = impl->user->photoUrl;
                                  impl->user = changed;
                              }
                              if (done) done(AuthResult{"", false, changed});
                          });
                      });
    });
}

void BrowserBackend::RenewSession() { impl->Renew(""); }

void BrowserBackend::SignOut() {
    impl->user.reset();
    impl->desk.AccountChanged();
    const std::string token = impl->session.IdToken();
    if (!token.empty()) {
        impl->Request(impl->JsonCall("POST", impl->options.address + "/v1/accounts:signOut", Json{{"idToken", token}}),
                      false, [](HttpAnswer) {});
    }
    impl->EndSession();
    if (impl->restoring) {
        impl->restoring = false;
        impl->DropWritesOfKeptSession();
    }
    impl->SessionReady();
}

std::optional<BackendUser> BrowserBackend::CurrentUser() const { return impl->user; }

void BrowserBackend::Set(const std::string& path, const std::string& json, Done<BackendStatus> done) {
    bool valid = true;
    const JsonText mine = CanonicalJson(json, &valid);
    if (!valid) {
        impl->Complete(std::move(done), BackendStatus{"the value is not JSON"});
        return;
    }
    PendingWrite write;
    write.userId = impl->userId;
    write.forKeptSession = impl->restoring;
    write.path = path;
    write.value = mine;
    write.base = impl->desk.Write(path, mine);
    const uint64_t id = impl->writes.Push(std::move(write));
    BrowserFetch::ProfileChanged();
    impl->writesOfThisRun[id] = std::move(done);
    impl->PumpWrites();
}

void BrowserBackend::GetOnce(const std::string& path, Done<ValueResult> done) {
    impl->Request(impl->Call("GET", impl->DatabaseUrl(path)), true,
                  [impl = impl.get(), path, done = std::move(done)](HttpAnswer answer) mutable {
                      const ValueResult result = answer.status == 200 ? ValueResult{"", BodyValue(answer)}
                                                                      : ValueResult{impl->Failure(answer), std::nullopt};
                      impl->ToFrame([impl, path, result, done = std::move(done)] { impl->desk.Read(path, result, done); });
                  });
}

Backend::SubscriptionId BrowserBackend::Subscribe(const std::string& path, Done<ValueResult> onValue) {
    const SubscriptionId id = impl->desk.Open(path, std::move(onValue));
    if (path.empty()) {
        impl->ToFrame([impl = impl.get(), id] { impl->desk.End(id, "a subscription needs a path"); });
        return id;
    }
    auto stream = std::make_unique<Impl::Stream>();
    stream->id = id;
    stream->path = path;
    impl->streams.emplace(id, std::move(stream));
    impl->Start(id);
    return id;
}

void BrowserBackend::Unsubscribe(SubscriptionId id) {
    impl->desk.Close(id);
    const auto found = impl->streams.find(id);
    if (id == 0 || found == impl->streams.end()) return;
    if (found->second->open) impl->net.Cancel(found->second->transfer);
    impl->streams.erase(found);
}

void BrowserBackend::QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                                         Done<KeysResult> done) {
    const std::string url = impl->DatabaseUrl(path) + "?orderBy=" + PercentEncoded(Json(field).dump()) +
                            "&equalTo=" + PercentEncoded(Json(value).dump());
    impl->Request(impl->Call("GET", url), true, [impl = impl.get(), done = std::move(done)](HttpAnswer answer) mutable {
        if (answer.status != 200) {
            impl->Complete(std::move(done), KeysResult{impl->Failure(answer), {}});
            return;
        }
        const Json body = Json::parse(answer.body, nullptr, false);
        KeysResult result;
        if (body.is_object()) {
            for (const auto& [key, unused] : body.items()) result.keys.push_back(key);
        } else if (!body.is_null()) {
            result.error = "the backend answered the search with something that is no list of keys";
        }
        std::sort(result.keys.begin(), result.keys.end());
        impl->Complete(std::move(done), std::move(result));
    });
}

void BrowserBackend::Upload(const std::string& localFile, const std::string& objectName, Done<AddressResult> done) {
    std::string error;
    std::optional<std::string> bytes = ReadUploadFile(localFile, error);
    if (!bytes) {
        impl->Complete(std::move(done), AddressResult{error, ""});
        return;
    }
    const std::string objects = impl->ObjectsUrl();
    HttpCall call = impl->Call("POST", objects + "?uploadType=media&name=" + PercentEncoded(objectName));
    call.headers.push_back("Content-Type: application/octet-stream");
    call.body = std::move(*bytes);
    impl->Request(std::move(call), true,
                  [impl = impl.get(), objects, objectName, done = std::move(done)](HttpAnswer answer) mutable {
                      const std::string token = TextField(Json::parse(answer.body, nullptr, false), "downloadTokens");
                      if (answer.status != 200 || token.empty()) {
                          impl->Complete(std::move(done), AddressResult{impl->Failure(answer), ""});
                          return;
                      }
                      impl->Complete(std::move(done), AddressResult{"", objects + "/" + PercentEncoded(objectName) +
                                                                            "?token=" + PercentEncoded(token)});
                  });
}

void BrowserBackend::GetDownloadAddress(const std::string& objectName, Done<AddressResult> done) {
    const std::string object = impl->ObjectsUrl() + "/" + PercentEncoded(objectName);
    impl->Request(impl->Call("GET", object), true,
                  [impl = impl.get(), object, done = std::move(done)](HttpAnswer answer) mutable {
                      const std::string token = TextField(Json::parse(answer.body, nullptr, false), "downloadTokens");
                      if (answer.status != 200 || token.empty()) {
                          impl->Complete(std::move(done), AddressResult{impl->Failure(answer), ""});
                          return;
                      }
                      impl->Complete(std::move(done), AddressResult{"", object + "?token=" + PercentEncoded(token)});
                  });
}

void BrowserBackend::RegisterInstallation(Done<TokenResult> done) {
    impl->Request(impl->JsonCall("POST", impl->options.address + "/push/v1/register",
                                 Json{{"installation", impl->options.installationId}}),
                  true, [impl = impl.get(), done = std::move(done)](HttpAnswer answer) mutable {
                      const std::string token = TextField(Json::parse(answer.body, nullptr, false), "token");
                      if (answer.status != 200 || token.empty()) {
                          impl->Complete(std::move(done), TokenResult{impl->Failure(answer), ""});
                          return;
                      }
                      if (impl->pushToken != token || !impl->streams.count(0)) {
                          impl->pushToken = token;
                          impl->OpenPushStream();
                      }
                      impl->Complete(std::move(done), TokenResult{"", token});
                  });
}

void BrowserBackend::SetMessageHandler(std::function<void(const PushMessage&)> handler) {
    impl->messageHandler = std::move(handler);
}

void BrowserBackend::LogEvent(const std::string& name, double valueToSum, const EventParams& params) {
    Json body = {{"name", name}, {"valueToSum", valueToSum}};
    const Json parsed = Json::parse(EventParamsJson(params), nullptr, false);
    body["params"] = parsed.is_discarded() ? Json::object() : parsed;
    impl->Request(impl->JsonCall("POST", impl->options.address + "/events/v1/log", body), true,
                  [impl = impl.get()](HttpAnswer answer) {
                      if (answer.status != 200) {
                          impl->log.Warning("an analytics event was not taken: " + impl->Failure(answer));
                      }
                  });
}

}  // namespace Cloud
