#include "server/StorageApi.h"

#include <nlohmann/json.hpp>

#include "server/Caller.h"
#include "server/SharedState.h"

namespace Server {
namespace {

using Json = nlohmann::ordered_json;

HttpReply Error(int status, const std::string& message) {
    return JsonReply(status, Json{{"error", {{"code", status}, {"message", message}}}}.dump(
                                 -1, ' ', false, Json::error_handler_t::replace));
}

HttpReply WrongMethod(const char* allowed, const std::string& message) {
    HttpReply reply = Error(405, message);
    reply.headers.emplace_back("Allow", allowed);
    return reply;
}

HttpReply CoreError(const std::string& error, SharedState& state) {
    if (error.starts_with("permission denied")) return Error(403, "Permission denied. " + error.substr(19));
    if (error.starts_with("no object") || error.starts_with("no such object")) return Error(404, "Not Found.");
    if (error.starts_with("database error") || error.starts_with("cannot") || error.find("not configured") != std::string::npos ||
        error.find("missing from the bucket") != std::string::npos) {
        state.Log("500 storage: " + error);
        return Error(500, "Internal error; try again later");
    }
    return Error(400, error);
}

// The token the core put at the end of a download address.
std::string TokenOfAddress(const std::string& address) {
    const size_t at = address.rfind("?token=");
    return at == std::string::npos ? std::string() : address.substr(at + 7);
}

std::string ContentTypeOf(const std::string& name) {
    const auto endsWith = [&](const char* suffix) { return name.ends_with(suffix); };
    if (endsWith(".jpg") || endsWith(".jpeg")) return "image/jpeg";
    if (endsWith(".png")) return "image/png";
    return "application/octet-stream";
}

Json Metadata(SharedState& state, const std::string& name, const std::string& token) {
    Json metadata = {{"name", name},
                     {"bucket", state.options.bucket},
                     {"contentType", ContentTypeOf(name)},
                     {"downloadTokens", token}};
    return metadata;
}

std::optional<Caller> CallerOrReply(const HttpRequest& request, SharedState& state, HttpReply& reply) {
    bool expired = false;
    std::optional<Caller> caller = Authenticate(request, state, expired);
    if (!caller) reply = Error(401, expired ? "Auth token is expired" : "Invalid Credentials");
    return caller;
}

HttpReply Upload(const HttpRequest& request, SharedState& state) {
    const std::string* name = request.Query("name");
    if (!name || name->empty()) return Error(400, "the upload needs ?name=<object name>");
    if (const std::string* type = request.Query("uploadType"); type && *type != "media") {
        return Error(400, "only uploadType=media is served: send the file's bytes as the body");
    }
    // A multipart or resumable upload carries the file inside an envelope (or not at all):
    // storing its body would store the envelope as the photo.
    const std::string protocol = request.Header("x-goog-upload-protocol");
    if ((!protocol.empty() && protocol != "raw") || request.Header("content-type").starts_with("multipart/")) {
        return Error(400, "only uploadType=media is served: send the file's bytes as the body, not a multipart or "
                          "resumable upload");
    }
    HttpReply refused;
    std::optional<Caller> caller = CallerOrReply(request, state, refused);
    if (!caller) return refused;
    Core::Result<std::string> address = state.core.Upload(caller->identity, *name, request.body);
    if (!address.Ok()) return CoreError(address.error, state);
    Json metadata = Metadata(state, *name, TokenOfAddress(address.value));
    metadata["size"] = std::to_string(request.body.size());
    return JsonReply(200, metadata.dump());
}

HttpReply Object(const HttpRequest& request, SharedState& state, const std::string& name) {
    const std::string* token = request.Query("token");
    const std::string* alt = request.Query("alt");
    // The core's download addresses carry only the token; a token means the bytes.
    if (token || (alt && *alt == "media")) {
        if (!token) return Error(403, "Permission denied. The download address needs its token");
        Core::Result<std::string> bytes = state.core.Download(name, *token);
        if (!bytes.Ok()) return CoreError(bytes.error, state);
        HttpReply reply;
        reply.contentType = ContentTypeOf(name);
        reply.body = std::move(bytes.value);
        return reply;
    }
    HttpReply refused;
    std::optional<Caller> caller = CallerOrReply(request, state, refused);
    if (!caller) return refused;
    Core::Result<std::string> address = state.core.DownloadAddress(caller->identity, name);
    if (!address.Ok()) return CoreError(address.error, state);
    return JsonReply(200, Metadata(state, name, TokenOfAddress(address.value)).dump());
}

}  // namespace

HttpReply HandleStorage(const HttpRequest& request, SharedState& state, const std::string& rest) {
    const std::string prefix = state.options.bucket + "/o";
    if (!rest.starts_with(prefix)) return Error(404, "Not Found. This server keeps the bucket " + state.options.bucket);
    const std::string tail = rest.substr(prefix.size());
    if (tail.empty()) {
        if (request.method != "POST") return WrongMethod("POST", "upload with POST");
        return Upload(request, state);
    }
    if (tail[0] != '/' || tail.size() == 1) return Error(404, "Not Found.");
    if (request.method != "GET") return WrongMethod("GET", "objects are read with GET");
    return Object(request, state, tail.substr(1));
}

}  // namespace Server
