// The rest transport's opening and its plain requests.
//
// Every request goes out on the network thread through Request: a signed-in one waits for a
// restore or renewal under way (WhenSessionReady), carries the session's id token, and is
// sent once more after a renewal when the server says that token has run out. Any answer
// from the backend (Reached) ends the offline report and wakes what waits for it: the write
// queue and the streams that could not open. Reads, the file bucket and analytics events are
// single requests whose answers go back to the frame thread.

#include <algorithm>
#include <future>

#include "cloud/BackendJson.h"
#include "cloud/RestBackendImpl.h"
#include "cloud/TransportOpening.h"
#include "cloud/UploadFile.h"

namespace Cloud {
namespace Rest {

Json ParseBody(const HttpAnswer& answer) { return Json::parse(answer.body, nullptr, false); }

}  // namespace Rest

using namespace Rest;

std::string RestBackend::Impl::DatabaseUrl(const std::string& path) const {
    std::string url = options.address;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            url += '/';
            url += PercentEncoded(path.substr(start, end - start));
        }
        start = end + 1;
    }
    if (path.empty()) url += "/";
    return url + ".json";
}

void RestBackend::Impl::Request(HttpCall call, bool signedIn, HttpTransfers::Done done, bool again) {
    if (!signedIn) {
        net.Send(std::move(call), [this, done = std::move(done)](HttpAnswer answer) {
            Reached(answer);
            done(std::move(answer));
        });
        return;
    }
    WhenSessionReady([this, call = std::move(call), done = std::move(done), again]() mutable {
        const std::string token = session.IdToken();
        HttpCall sent = call;
        if (!token.empty()) sent.headers.push_back("Authorization: Bearer " + token);
        net.Send(std::move(sent),
                 [this, call = std::move(call), done = std::move(done), again, token](HttpAnswer answer) mutable {
                     Reached(answer);
                     if (!again && answer.status == 401 && RefusalOf(answer) == expiredToken) {
                         Renew(token);
                         Request(std::move(call), true, std::move(done), true);
                         return;
                     }
                     done(std::move(answer));
                 });
    });
}

void RestBackend::Impl::Reached(const HttpAnswer& answer) {
    if (Unreachable(answer)) return;
    if (reportedOffline) {
        reportedOffline = false;
        log.Info("the backend at " + options.address + " answers again");
    }
    if (writeWaiting) {
        writeWaiting = false;
        ++writeAttempt;
        net.Post([this] { PumpWrites(); });
    }
    for (auto& [id, stream] : streams) {
        if (stream->open || !stream->awaitingFirst) continue;
        // A stream pausing before it reopens.
        stream->pause = options.firstRetry;
        const uint64_t attempt = ++stream->attempt;
        net.Post([this, id = id, attempt] { Reopen(id, attempt); });
    }
}

void RestBackend::Impl::ReportOffline(const std::string& why) {
    if (reportedOffline) return;
    reportedOffline = true;
    log.Warning(why + "; the game keeps playing and sends its writes when the backend answers again");
}

RestBackend::RestBackend(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

std::unique_ptr<RestBackend> RestBackend::Open(RestBackendOptions options, Engine::CompletionQueue& queue,
                                               Engine::Log& log, std::string& error) {
    std::string refused = CheckServerAddress(options.address);
    if (refused.empty()) refused = MakeProfileFolder(options.profileFolder);
    if (!refused.empty()) {
        error = std::move(refused);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(std::move(options), queue, log);
    if (!impl->net.StartError().empty()) {
        error = impl->net.StartError();
        return nullptr;
    }
    Impl* raw = impl.get();
    raw->net.Post([raw] {
        raw->net.SetBusyCheck([raw] { return raw->Busy(); });
        raw->Restore();
        raw->PumpWrites();
    });
    return std::unique_ptr<RestBackend>(new RestBackend(std::move(impl)));
}

RestBackend::~RestBackend() {
    *impl->alive = false;
    impl->net.Stop();
}

void RestBackend::WaitForIdle() { impl->net.WaitForIdle(); }

std::optional<std::string> RestBackend::ReadNow(const std::string& path, std::string& error) {
    struct Read {
        std::optional<std::string> json;
        std::string error;
    };
    auto promise = std::make_shared<std::promise<Read>>();
    std::future<Read> future = promise->get_future();
    impl->net.Post([impl = impl.get(), path, promise] {
        impl->Request(impl->Call("GET", impl->DatabaseUrl(path)), true, [impl, path, promise](HttpAnswer answer) {
            if (answer.status != 200) {
                promise->set_value(Read{std::nullopt, "cannot read " + path + ": " + impl->Failure(answer)});
                return;
            }
            promise->set_value(Read{BodyValue(answer).value_or("null"), ""});
        });
    });
    if (future.wait_for(impl->options.requestTimeout * 2) != std::future_status::ready) {
        error = "cannot read " + path + ": the backend did not answer in time";
        return std::nullopt;
    }
    Read read = future.get();
    if (!read.json) error = std::move(read.error);
    return std::move(read.json);
}

void RestBackend::GetOnce(const std::string& path, Done<ValueResult> done) {
    impl->net.Post([impl = impl.get(), path, done = std::move(done)]() mutable {
        impl->Request(impl->Call("GET", impl->DatabaseUrl(path)), true,
                      [impl, path, done = std::move(done)](HttpAnswer answer) mutable {
                          if (answer.status != 200) {
                              impl->Complete(std::move(done), ValueResult{impl->Failure(answer), std::nullopt});
                              return;
                          }
                          impl->ToFrame([impl, path, value = BodyValue(answer), done = std::move(done)] {
                              impl->desk.Read(path, ValueResult{"", value}, done);
                          });
                      });
    });
}

void RestBackend::QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                                      Done<KeysResult> done) {
    impl->net.Post([impl = impl.get(), path, field, value, done = std::move(done)]() mutable {
        const std::string url = impl->DatabaseUrl(path) + "?orderBy=" + PercentEncoded(Json(field).dump()) +
                                "&equalTo=" + PercentEncoded(Json(value).dump());
        impl->Request(impl->Call("GET", url), true, [impl, done = std::move(done)](HttpAnswer answer) mutable {
            if (answer.status != 200) {
                impl->Complete(std::move(done), KeysResult{impl->Failure(answer), {}});
                return;
            }
            const Json body = ParseBody(answer);
            KeysResult result;
            if (body.is_object()) {
                for (const auto& [key, unused] : body.items()) result.keys.push_back(key);
            } else if (!body.is_null()) {
                result.error = "the backend answered the search with something that is no list of keys";
            }
            std::sort(result.keys.begin(), result.keys.end());
            impl->Complete(std::move(done), std::move(result));
        });
    });
}

void RestBackend::Upload(const std::string& localFile, const std::string& objectName, Done<AddressResult> done) {
    impl->net.Post([impl = impl.get(), localFile, objectName, done = std::move(done)]() mutable {
        std::string error;
        std::optional<std::string> bytes = ReadUploadFile(localFile, error);
        if (!bytes) {
            impl->Complete(std::move(done), AddressResult{error, ""});
            return;
        }
        const std::string objects = impl->options.address + "/v0/b/" + PercentEncoded(impl->options.bucket) + "/o";
        HttpCall call = impl->Call("POST", objects + "?uploadType=media&name=" + PercentEncoded(objectName));
        call.headers.push_back("Content-Type: application/octet-stream");
        call.body = std::move(*bytes);
        impl->Request(std::move(call), true,
                      [impl, objects, objectName, done = std::move(done)](HttpAnswer answer) mutable {
                          const Json body = ParseBody(answer);
                          const std::string token = TextField(body, "downloadTokens");
                          if (answer.status != 200 || token.empty()) {
                              impl->Complete(std::move(done), AddressResult{impl->Failure(answer), ""});
                              return;
                          }
                          impl->Complete(std::move(done), AddressResult{"", objects + "/" + PercentEncoded(objectName) +
                                                                                "?token=" + PercentEncoded(token)});
                      });
    });
}

void RestBackend::GetDownloadAddress(const std::string& objectName, Done<AddressResult> done) {
    impl->net.Post([impl = impl.get(), objectName, done = std::move(done)]() mutable {
        const std::string object = impl->options.address + "/v0/b/" + PercentEncoded(impl->options.bucket) + "/o/" +
                                   PercentEncoded(objectName);
        impl->Request(
            impl->Call("GET", object), true, [impl, object, done = std::move(done)](HttpAnswer answer) mutable {
                const Json body = ParseBody(answer);
                const std::string token = TextField(body, "downloadTokens");
                if (answer.status != 200 || token.empty()) {
                    impl->Complete(std::move(done), AddressResult{impl->Failure(answer), ""});
                    return;
                }
                impl->Complete(std::move(done), AddressResult{"", object + "?token=" + PercentEncoded(token)});
            });
    });
}

void RestBackend::LogEvent(const std::string& name, double valueToSum, const EventParams& params) {
    Json body = {{"name", name}, {"valueToSum", valueToSum}};
    const Json parsed = Json::parse(EventParamsJson(params), nullptr, false);
    body["params"] = parsed.is_discarded() ? Json::object() : parsed;
    impl->net.Post([impl = impl.get(), body] {
        impl->Request(impl->JsonCall("POST", impl->options.address + "/events/v1/log", body), true,
                      [impl](HttpAnswer answer) {
                          if (answer.status != 200)
                              impl->log.Warning("an analytics event was not taken: " + impl->Failure(answer));
                      });
    });
}

}  // namespace Cloud
