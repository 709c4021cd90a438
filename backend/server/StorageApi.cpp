/*
 * Answers the HTTP calls on one bucket's objects: upload, list, download, describe and delete.
 * HandleStorage picks the handler from path and method; the handlers settle who is calling, give
 * the work to state.core and turn the result into JSON or bytes, with CoreError mapping the core's
 * error texts to statuses. Media, multipart and resumable uploads all end in Store. A resumable
 * one spans several requests, begun by StartResumable and carried on by ContinueResumable, and
 * between them its state is held by the core under an upload id.
 */
#include "server/StorageApi.h"

#include <openssl/evp.h>

#include <cctype>
#include <ctime>
#include <nlohmann/json.hpp>

#include "common/PercentEncoding.h"
#include "server/Caller.h"
#include "server/MultipartBody.h"
#include "server/SharedState.h"

namespace Server {
namespace {

using Json = nlohmann::ordered_json;

// Both the page size when the client names none and the largest it may name.
constexpr size_t maxListResults = 1000;
// Measured on the metadata as compact JSON text, so quotes, commas and escapes count too.
constexpr size_t maxCustomMetadataBytes = 8 * 1024;
constexpr size_t maxContentTypeBytes = 256;
constexpr const char* chunkGranularity = "262144";

// Messages can repeat text from the request, such as an unknown command. The replace handler turns
// invalid UTF-8 into a replacement character, where dump would by default throw.
HttpReply Error(int status, const std::string& message) {
    return JsonReply(status, Json{{"error", {{"code", status}, {"message", message}}}}.dump(
                                 -1, ' ', false, Json::error_handler_t::replace));
}

// HTTP requires a 405 to list the permitted methods in Allow.
HttpReply WrongMethod(const char* allowed, const std::string& message) {
    HttpReply reply = Error(405, message);
    reply.headers.emplace_back("Allow", allowed);
    return reply;
}

// Chooses the status by the wording of the core's error, so a changed message there can change the
// status here. The fall-through is 400 with the text passed on to the client; an error whose
// details should stay on the server has to match one of the cases above it.
HttpReply CoreError(const std::string& error, SharedState& state) {
    // Drops 19 characters, the 17 of "permission denied" and two more: "permission denied: not
    // yours" becomes "Permission denied. not yours".
    if (error.starts_with("permission denied")) return Error(403, "Permission denied. " + error.substr(19));
    if (error.starts_with("no object") || error.starts_with("no such object")) return Error(404, "Not Found.");
    if (error.starts_with("object name names a folder")) return Error(409, error);
    if (error.starts_with("object larger than")) return Error(413, "objects are at most 10 MiB");
    if (error.starts_with("too many uploads")) return Error(429, error);
    // These are the server's own troubles: the details go to the log and the client gets a general
    // sentence. ContinueResumable also relies on the 500, as the sign that a finalize may be tried
    // again.
    if (error.starts_with("database error") || error.starts_with("cannot") ||
        error.find("not configured") != std::string::npos ||
        error.find("missing from the bucket") != std::string::npos) {
        state.Log("500 storage: " + error);
        return Error(500, "Internal error; try again later");
    }
    return Error(400, error);
}

std::string Lower(std::string text) {
    // tolower is undefined for negative values, which a plain char above 0x7f can be; hence the
    // cast to unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What objects stored before their details were kept were served as.
std::string ContentTypeOfName(const std::string& name) {
    const auto endsWith = [&](const char* suffix) { return name.ends_with(suffix); };
    if (endsWith(".jpg") || endsWith(".jpeg")) return "image/jpeg";
    if (endsWith(".png")) return "image/png";
    return "application/octet-stream";
}

// Without details the type comes from the name; with details but an empty type it is mere bytes,
// and the name is not consulted.
std::string ContentTypeOf(const Core::ObjectInfo& info) {
    if (!info.details) return ContentTypeOfName(info.name);
    return info.details->contentType.empty() ? "application/octet-stream" : info.details->contentType;
}

// What a download is served as: the stored type, but for a file sent as mere bytes (as the
// game sends its photos) the type its name says, so that a page can show the picture.
std::string ServedTypeOf(const Core::ObjectInfo& info) {
    // Metadata goes on reporting the stored type: "a.jpg" stored as application/octet-stream is
    // described as that but served as image/jpeg.
    const std::string stored = ContentTypeOf(info);
    return stored == "application/octet-stream" ? ContentTypeOfName(info.name) : stored;
}

// The time is UTC in whole seconds, so the milliseconds are a fixed ".000": 0 gives
// "1970-01-01T00:00:00.000Z". Those 24 characters and the closing zero fit the 32-byte buffer.
std::string Rfc3339(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &parts);
    return text;
}

// Returns the base64 of the raw digest, not of its hex form: 16 bytes become 24 characters. If the
// digest cannot be made the result is empty, and Metadata then leaves md5Hash out.
std::string Md5Base64(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    // Base64 writes 4 characters for every 3 bytes begun, and EVP_EncodeBlock adds a closing zero,
    // hence the + 1. The length it returns does not count that zero.
    unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int written = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<size_t>(written));
}

// The size is sent as text, and "updated" repeats the creation time.
Json Metadata(SharedState& state, const Core::ObjectInfo& info) {
    Json metadata = {{"name", info.name},
                     {"bucket", state.options.bucket},
                     {"contentType", ContentTypeOf(info)},
                     {"size", std::to_string(info.size)},
                     {"timeCreated", Rfc3339(info.created)},
                     {"updated", Rfc3339(info.created)}};
    if (info.details && !info.details->md5Hash.empty()) metadata["md5Hash"] = info.details->md5Hash;
    metadata["downloadTokens"] = info.token;
    if (info.details) {
        // With exceptions off, unreadable text gives a discarded value that is not an object, so
        // damaged custom metadata is left out and the rest of the answer still goes through.
        const Json custom = Json::parse(info.details->metadataJson, nullptr, false);
        if (custom.is_object() && !custom.empty()) metadata["metadata"] = custom;
    }
    return metadata;
}

HttpReply MetadataReply(SharedState& state, const Core::ObjectInfo& info) {
    return JsonReply(200, Metadata(state, info).dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Fills `reply` only when it returns nothing. Callers must then return that reply at once;
// otherwise `reply` is untouched and means nothing.
std::optional<Caller> CallerOrReply(const HttpRequest& request, SharedState& state, HttpReply& reply) {
    bool expired = false;
    std::optional<Caller> caller = Authenticate(request, state, expired);
    if (!caller) reply = Error(401, expired ? "Auth token is expired" : "Invalid Credentials");
    return caller;
}

// Allows printable ASCII only, because the type is later sent as a response header and a line
// break would split it. An empty type passes and is given a default further on.
bool PlainContentType(const std::string& type) {
    if (type.size() > maxContentTypeBytes) return false;
    for (unsigned char c : type) {
        if (c < 0x20 || c >= 0x7f) return false;
    }
    return true;
}

// What an upload says of its object, from its JSON metadata (empty text: nothing).
struct UploadRequest {
    std::string name;
    Core::ObjectDetails details;
};

// The returned text is the complaint; nullopt means success. `upload` is filled as the fields are
// read, so after a complaint it may be half filled and should be dropped.
std::optional<std::string> ReadUploadMetadata(const std::string& text, UploadRequest& upload) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    const Json parsed = Json::parse(text, nullptr, false);
    if (!parsed.is_object()) return "the upload's metadata is not a JSON object";
    if (const auto name = parsed.find("name"); name != parsed.end()) {
        if (!name->is_string()) return "the metadata's name is not a string";
        const std::string given = name->get<std::string>();
        // The name may come from the query, from the metadata or from both, but then they must
        // agree: ?name=a.png with {"name":"b.png"} is refused.
        if (!upload.name.empty() && given != upload.name) return "the metadata's name differs from ?name=";
        upload.name = given;
    }
    // A null type or null custom metadata counts as absent. The type then stays empty, which lets
    // the caller fall back on a header or on the part's own type.
    if (const auto type = parsed.find("contentType"); type != parsed.end() && !type->is_null()) {
        if (!type->is_string() || !PlainContentType(type->get<std::string>())) return "bad contentType";
        upload.details.contentType = type->get<std::string>();
    }
    if (const auto custom = parsed.find("metadata"); custom != parsed.end() && !custom->is_null()) {
        if (!custom->is_object()) return "the custom metadata is not a JSON object";
        for (const auto& [key, value] : custom->items()) {
            if (key.empty() || !value.is_string()) return "custom metadata values are strings";
        }
        // Kept as text, since that is the form in which the core takes it; Metadata parses it
        // again for answers.
        upload.details.metadataJson = custom->dump(-1, ' ', false, Json::error_handler_t::replace);
        if (upload.details.metadataJson.size() > maxCustomMetadataBytes) return "custom metadata above 8 KiB";
    }
    return std::nullopt;
}

// The last step of every kind of upload. The hash is computed here from the bytes themselves, so
// it does not depend on anything the client claims. A success is always a 200 with the object's
// metadata, which ContinueResumable uses to tell "final" from "cancelled".
HttpReply Store(SharedState& state, const Core::Identity& who, UploadRequest upload, const std::string& bytes) {
    if (upload.name.empty()) return Error(400, "the upload needs ?name=<object name> (or a name in its metadata)");
    if (upload.details.contentType.empty()) upload.details.contentType = "application/octet-stream";
    upload.details.md5Hash = Md5Base64(bytes);
    Core::Result<Core::ObjectInfo> stored = state.core.UploadObject(who, upload.name, bytes, upload.details);
    if (!stored.Ok()) return CoreError(stored.error, state);
    return MetadataReply(state, stored.value);
}

// Makes a missing parameter and an empty one the same, for callers to whom the difference does not
// matter.
std::string QueryOr(const HttpRequest& request, const char* name) {
    const std::string* value = request.Query(name);
    return value ? *value : std::string();
}

// Takes the reply by value and returns it, so that it can be wrapped around other replies in one
// expression, as Received is.
HttpReply UploadStatus(HttpReply reply, const char* status) {
    reply.headers.emplace_back("X-Goog-Upload-Status", status);
    return reply;
}

HttpReply StartResumable(const HttpRequest& request, SharedState& state, const Caller& caller, UploadRequest upload) {
    // An absent command is accepted as a start; any other command belongs to a session address.
    if (const std::string command = Lower(request.Header("x-goog-upload-command"));
        !command.empty() && command != "start") {
        return Error(400, "a resumable upload starts with X-Goog-Upload-Command: start");
    }
    if (std::optional<std::string> bad = ReadUploadMetadata(request.body, upload)) return Error(400, *bad);
    // The type in the JSON metadata wins; the header only fills the gap.
    if (upload.details.contentType.empty()) {
        const std::string type = request.Header("x-goog-upload-header-content-type");
        if (!PlainContentType(type)) return Error(400, "bad X-Goog-Upload-Header-Content-Type");
        upload.details.contentType = type;
    }
    if (const std::string length = request.Header("x-goog-upload-header-content-length"); !length.empty()) {
        // At most 12 digits, so that stoull below can neither overflow nor meet a sign or a space.
        if (length.size() > 12 || length.find_first_not_of("0123456789") != std::string::npos) {
            return Error(400, "bad X-Goog-Upload-Header-Content-Length");
        }
        // Refuses a too large object before any byte is sent. The declared length is not handed to
        // the core; the bytes that really arrive are judged when they are appended.
        if (std::stoull(length) > Core::maxObjectBytes) return Error(413, "objects are at most 10 MiB");
    }
    // Store checks the name as well, but only at the finalize; here the client learns of it before
    // sending the data.
    if (upload.name.empty()) return Error(400, "the upload needs ?name=<object name> (or a name in its metadata)");
    const std::string name = upload.name;
    Core::Result<std::string> id = state.core.StartUpload(caller.identity, name, upload.details);
    if (!id.Ok()) return CoreError(id.error, state);
    // The upload_id in this address is what makes Upload pass later requests to ContinueResumable.
    // Bucket and name are percent-encoded so that a "/" or "&" in them cannot break up the
    // address.
    const std::string url = state.baseUrl + "/v0/b/" + Common::PercentEncoded(state.options.bucket) +
                            "/o?name=" + Common::PercentEncoded(name) + "&uploadType=resumable&upload_id=" + id.value +
                            "&upload_protocol=resumable";
    HttpReply reply = UploadStatus(JsonReply(200, "{}"), "active");
    // The same address goes out under two names, for clients that follow the X-Goog headers and
    // for those that read Location.
    reply.headers.emplace_back("X-Goog-Upload-URL", url);
    reply.headers.emplace_back("Location", url);
    reply.headers.emplace_back("X-Goog-Upload-Chunk-Granularity", chunkGranularity);
    return reply;
}

HttpReply Received(HttpReply reply, size_t received) {
    reply.headers.emplace_back("X-Goog-Upload-Size-Received", std::to_string(received));
    return reply;
}

const char* const noSession = "Not Found. No such upload session (finished, cancelled or expired)";

HttpReply ContinueResumable(const HttpRequest& request, SharedState& state, const std::string& id) {
    // This first lookup serves for the owner and the count received. The bytes are taken from a
    // second lookup further down, made after the append.
    Core::Result<std::optional<Core::PendingUpload>> found = state.core.FindUpload(id, false);
    if (!found.Ok()) return CoreError(found.error, state);
    if (!found.value) return Error(404, noSession);
    // The session's address is its credential; a caller who names themselves must be its owner.
    if (!TokenOf(request).empty()) {
        HttpReply refused;
        std::optional<Caller> caller = CallerOrReply(request, state, refused);
        if (!caller) return refused;
        if (caller->identity.userId != found.value->who.userId) {
            return Error(403, "Permission denied. Not your upload");
        }
    }
    bool upload = false, finalize = false, query = false, cancel = false;
    const std::string commands = Lower(request.Header("x-goog-upload-command"));
    size_t at = 0;
    // Reads a comma-separated list such as "upload, finalize". The bound is <= so that an empty
    // header or a trailing comma yields an empty command, which is refused as unknown.
    while (at <= commands.size()) {
        size_t comma = commands.find(',', at);
        if (comma == std::string::npos) comma = commands.size();
        std::string command = commands.substr(at, comma - at);
        command.erase(0, command.find_first_not_of(" \t"));
        command.erase(command.find_last_not_of(" \t") + 1);
        bool* flag = command == "upload"     ? &upload
                     : command == "finalize" ? &finalize
                     : command == "query"    ? &query
                     : command == "cancel"   ? &cancel
                                             : nullptr;
        if (!flag) return Error(400, "unknown X-Goog-Upload-Command: " + command);
        *flag = true;
        at = comma + 1;
    }
    // Cancel comes before query, and both before upload: a request that names several ends here,
    // and its body is not stored.
    if (cancel) {
        if (Core::Status ended = state.core.EndUpload(id); !ended.Ok()) return CoreError(ended.error, state);
        return UploadStatus(JsonReply(200, "{}"), "cancelled");
    }
    // Lets a client that lost its connection learn from which offset to go on.
    if (query) return Received(UploadStatus(JsonReply(200, "{}"), "active"), found.value->received);
    if (upload) {
        const std::string offset = request.Header("x-goog-upload-offset");
        // The limit of 12 digits keeps both stoull and the cast to int64_t within range.
        if (offset.empty() || offset.size() > 12 || offset.find_first_not_of("0123456789") != std::string::npos) {
            return Error(400, "an upload command needs X-Goog-Upload-Offset: <bytes received so far>");
        }
        Core::Result<Core::UploadProgress> progress =
            state.core.AppendUpload(id, static_cast<int64_t>(std::stoull(offset)), request.body);
        if (!progress.Ok()) return CoreError(progress.error, state);
        const auto received = static_cast<size_t>(progress.value.received);
        switch (progress.value.outcome) {
            // The session was there a moment ago but can have ended between the lookup and the
            // append.
            case Core::UploadProgress::Outcome::unknown:
                return Error(404, noSession);
            // The true count goes back with the error and the session stays active, so the client
            // can resend from there. A repeated chunk is caught this way instead of being stored
            // twice.
            case Core::UploadProgress::Outcome::wrongOffset:
                return Received(UploadStatus(Error(400, "X-Goog-Upload-Offset is not the size received"), "active"),
                                received);
            case Core::UploadProgress::Outcome::tooLarge:
                return Received(UploadStatus(Error(413, "objects are at most 10 MiB"), "active"), received);
            case Core::UploadProgress::Outcome::done:
                // Without finalize the request ends here and more chunks may follow; with it,
                // control leaves the switch and goes on to store the object.
                if (!finalize) return Received(UploadStatus(JsonReply(200, "{}"), "active"), received);
                break;
        }
    } else if (!finalize) {
        return Error(400, "X-Goog-Upload-Command names upload, finalize, query or cancel");
    } else if (!request.body.empty()) {
        // Refused because without an upload command the bytes have no offset and would be silently
        // lost.
        return Error(400, "a finalize without upload carries no bytes");
    }
    // Looked up again because `found` dates from before the append and lacks this request's bytes.
    Core::Result<std::optional<Core::PendingUpload>> session = state.core.FindUpload(id, true);
    if (!session.Ok()) return CoreError(session.error, state);
    if (!session.value) return Error(404, noSession);
    // Stores as the identity that began the upload, since the finalizing request may carry no
    // sign-in.
    HttpReply reply = Store(state, session.value->who, UploadRequest{session.value->name, session.value->details},
                            session.value->bytes);
    // A failure of the server's keeps the session, so the finalize can be sent again.
    if (reply.status >= 500) return UploadStatus(std::move(reply), "active");
    // Reached on success and on a refusal by Store below 500; either way the session is over. A
    // failure to end it is only logged, because the outcome of the upload is already settled.
    if (Core::Status ended = state.core.EndUpload(id); !ended.Ok()) state.Log("storage: " + ended.error);
    const char* status = reply.status == 200 ? "final" : "cancelled";
    return UploadStatus(std::move(reply), status);
}

// Two conventions choose the kind of upload, the uploadType parameter and the
// X-Goog-Upload-Protocol header. With neither it is "media". Multipart and resumable in the header
// must not contradict the parameter; "raw" means media only when the parameter is absent.
HttpReply Upload(const HttpRequest& request, SharedState& state) {
    // Comes before the sign-in check, because the address of a running session is enough to
    // continue it.
    if (const std::string* id = request.Query("upload_id")) return ContinueResumable(request, state, *id);
    const std::string protocol = Lower(request.Header("x-goog-upload-protocol"));
    std::string kind = QueryOr(request, "uploadType");
    if (protocol == "raw") {
        if (kind.empty()) kind = "media";
    } else if (protocol == "multipart" || protocol == "resumable") {
        if (!kind.empty() && kind != protocol) return Error(400, "uploadType and X-Goog-Upload-Protocol differ");
        kind = protocol;
    } else if (!protocol.empty()) {
        return Error(400, "unknown X-Goog-Upload-Protocol: raw, multipart or resumable");
    }
    if (kind.empty()) kind = "media";
    if (kind != "media" && kind != "multipart" && kind != "resumable") {
        return Error(400, "uploadType is media, multipart or resumable");
    }
    const std::string contentType = request.Header("content-type");
    // A media upload stores its body as it is: an envelope sent as one would be stored as the file.
    if (kind == "media" && Lower(contentType).starts_with("multipart/")) {
        return Error(400, "a multipart body needs uploadType=multipart (or X-Goog-Upload-Protocol: multipart)");
    }
    HttpReply refused;
    // Asks who is calling before the body is parsed, so an unknown caller costs no multipart
    // parsing.
    std::optional<Caller> caller = CallerOrReply(request, state, refused);
    if (!caller) return refused;

    UploadRequest upload;
    upload.name = QueryOr(request, "name");
    if (kind == "resumable") return StartResumable(request, state, *caller, std::move(upload));
    if (kind == "media") {
        // The request's own Content-Type becomes the object's type; an empty one turns into
        // application/octet-stream in Store.
        if (!PlainContentType(contentType)) return Error(400, "bad Content-Type");
        upload.details.contentType = contentType;
        return Store(state, caller->identity, std::move(upload), request.body);
    }
    std::string error;
    std::optional<MultipartUpload> parts = ParseMultipartUpload(contentType, request.body, error);
    if (!parts) return Error(400, error);
    // Metadata is read before the part's type is looked at, so a contentType in the JSON wins over
    // the one on the file's part.
    if (std::optional<std::string> bad = ReadUploadMetadata(parts->metadataJson, upload)) return Error(400, *bad);
    if (upload.details.contentType.empty()) {
        if (!PlainContentType(parts->contentType)) return Error(400, "bad Content-Type of the file's part");
        upload.details.contentType = parts->contentType;
    }
    return Store(state, caller->identity, std::move(upload), parts->bytes);
}

// The part of a download a Range header asks for.
struct RangeAsked {
    enum class Kind { Whole, Part, Unsatisfiable } kind = Kind::Whole;
    size_t first = 0, last = 0;  // Part: the bytes first to last, both included
};

// With 18 digits at most, the value stays below 10^18 and cannot overflow 64 bits. Nothing is
// returned both for an empty text and for a malformed one, so RangeOf has to tell the two apart
// itself.
std::optional<uint64_t> Digits(std::string_view text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : text) value = value * 10 + static_cast<uint64_t>(c - '0');
    return value;
}

// One range, "bytes=first-last", "bytes=first-" or "bytes=-suffix", of `size` bytes. Several
// ranges, another unit, a form this server does not read and an If-Range (downloads carry
// no validator to check it against) are answered whole, as HTTP lets a server do.
RangeAsked RangeOf(const HttpRequest& request, size_t size) {
    const std::string header = request.Header("range");
    if (header.empty() || request.headers.contains("if-range") || !header.starts_with("bytes=")) return {};
    // A view into `header`, which must therefore stay alive to the end of the function.
    const std::string_view spec = std::string_view(header).substr(6);
    const size_t dash = spec.find('-');
    if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) return {};
    const std::optional<uint64_t> from = Digits(spec.substr(0, dash));
    const std::optional<uint64_t> to = Digits(spec.substr(dash + 1));
    RangeAsked asked;
    asked.kind = RangeAsked::Kind::Part;
    if (!from) {
        // The last bytes.
        if (dash != 0 || !to) return {};
        if (*to == 0 || size == 0) return RangeAsked{RangeAsked::Kind::Unsatisfiable};
        // A suffix longer than the object means all of it: -5000 of 1000 bytes gives 0 to 999.
        asked.first = size - std::min<uint64_t>(*to, size);
        asked.last = size - 1;
        return asked;
    }
    // Something follows the dash but is no number. "900-" passes, as its dash is the last
    // character.
    if (dash + 1 < spec.size() && !to) return {};
    if (to && *to < *from) return {};
    // An empty object ends here even for "bytes=0-", which also keeps size - 1 below from wrapping
    // around.
    if (*from >= size) return RangeAsked{RangeAsked::Kind::Unsatisfiable};
    asked.first = *from;
    asked.last = to ? std::min<uint64_t>(*to, size - 1) : size - 1;
    return asked;
}

HttpReply Bytes(const HttpRequest& request, Core::ObjectBytes object) {
    HttpReply reply;
    reply.contentType = ServedTypeOf(object.info);
    // Taken before the bytes are moved into the reply, because Content-Range still needs the full
    // size.
    const size_t size = object.bytes.size();
    const RangeAsked range = RangeOf(request, size);
    if (range.kind == RangeAsked::Kind::Unsatisfiable) {
        // Replaces the whole reply, so the error goes out with its own type and not as an image.
        reply = Error(416, "the range asked for starts past the object's " + std::to_string(size) + " bytes");
        reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return reply;
    }
    if (range.kind == RangeAsked::Kind::Part) {
        reply.status = 206;
        // Both ends are included, hence the + 1: 800 to 999 is 200 bytes, sent as "bytes
        // 800-999/1000".
        reply.body = object.bytes.substr(range.first, range.last - range.first + 1);
        reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                        std::to_string(range.last) + "/" + std::to_string(size));
    } else {
        reply.body = std::move(object.bytes);
    }
    reply.headers.emplace_back("Accept-Ranges", "bytes");
    // The uploader chose the type: a page among the objects must not run as this server's own.
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // "sandbox" without exceptions denies a stored page scripts and the server's origin, and
    // "default-src 'none'" stops it from loading anything but images from here.
    reply.headers.emplace_back("Content-Security-Policy", "default-src 'none'; img-src 'self'; sandbox");
    return reply;
}

// Three ways in: a token gives the bytes without a sign-in, alt=media gives the bytes to a
// signed-in caller, and otherwise a signed-in caller gets the metadata.
HttpReply Object(const HttpRequest& request, SharedState& state, const std::string& name) {
    const std::string* token = request.Query("token");
    const std::string* alt = request.Query("alt");
    // The core's download addresses carry only the token; a token means the bytes.
    if (token) {
        Core::Result<Core::ObjectBytes> object = state.core.DownloadObject(name, *token);
        if (!object.Ok()) return CoreError(object.error, state);
        return Bytes(request, std::move(object.value));
    }
    const bool media = alt && *alt == "media";
    if (alt && !media && *alt != "json") return Error(400, "alt is media or json");
    // Answered before CallerOrReply, which would give a 401 about credentials; this text names
    // both ways to get at the bytes.
    if (media && TokenOf(request).empty()) {
        return Error(403, "Permission denied. The download needs its token, or a sign-in the rules let read it");
    }
    HttpReply refused;
    std::optional<Caller> caller = CallerOrReply(request, state, refused);
    if (!caller) return refused;
    if (media) {
        Core::Result<Core::ObjectBytes> object = state.core.ReadObject(caller->identity, name);
        if (!object.Ok()) return CoreError(object.error, state);
        return Bytes(request, std::move(object.value));
    }
    Core::Result<Core::ObjectInfo> info = state.core.DescribeObject(caller->identity, name);
    if (!info.Ok()) return CoreError(info.error, state);
    return MetadataReply(state, info.value);
}

// A success is a 204 with no body; the core receives the caller's identity and its refusals come
// back through CoreError.
HttpReply Delete(const HttpRequest& request, SharedState& state, const std::string& name) {
    HttpReply refused;
    std::optional<Caller> caller = CallerOrReply(request, state, refused);
    if (!caller) return refused;
    if (Core::Status status = state.core.DeleteObject(caller->identity, name); !status.Ok()) {
        return CoreError(status.error, state);
    }
    HttpReply reply;
    reply.status = 204;
    return reply;
}

HttpReply List(const HttpRequest& request, SharedState& state) {
    size_t maxResults = maxListResults;
    if (const std::string* given = request.Query("maxResults")) {
        // The order matters: stoul runs only once the text is known to be one to four digits, so
        // it cannot throw. "0010" is accepted as 10, "0" is refused.
        if (given->empty() || given->size() > 4 || given->find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(*given) == 0 || std::stoul(*given) > maxListResults) {
            return Error(400, "maxResults is 1 to 1000");
        }
        maxResults = std::stoul(*given);
    }
    HttpReply refused;
    std::optional<Caller> caller = CallerOrReply(request, state, refused);
    if (!caller) return refused;
    // Absent parameters reach the core as empty texts.
    Core::Result<Core::ObjectPage> page =
        state.core.ListObjects(caller->identity, QueryOr(request, "prefix"), QueryOr(request, "delimiter"),
                               QueryOr(request, "pageToken"), maxResults);
    if (!page.Ok()) return CoreError(page.error, state);
    // Both arrays are present even when empty, while nextPageToken appears only if the core has
    // given one; its absence tells the client to stop.
    Json answer = {{"prefixes", page.value.prefixes}, {"items", Json::array()}};
    for (const std::string& name : page.value.names) {
        answer["items"].push_back({{"name", name}, {"bucket", state.options.bucket}});
    }
    if (!page.value.nextPageToken.empty()) answer["nextPageToken"] = page.value.nextPageToken;
    return JsonReply(200, answer.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

// `rest` begins with the bucket's name. For a bucket "photos", "photos/o" is the collection and
// "photos/o/a/b.jpg" is the object "a/b.jpg", whose slashes are part of the name. No
// percent-decoding is done here: the name is used as `rest` holds it.
HttpReply HandleStorage(const HttpRequest& request, SharedState& state, const std::string& rest) {
    const std::string prefix = state.options.bucket + "/o";
    if (!rest.starts_with(prefix)) return Error(404, "Not Found. This server keeps the bucket " + state.options.bucket);
    const std::string tail = rest.substr(prefix.size());
    if (tail.empty() || tail == "/") {
        if (request.method == "POST") return Upload(request, state);
        if (request.method == "GET") return List(request, state);
        return WrongMethod("GET, POST", "upload with POST, list with GET");
    }
    // Catches a longer word that merely begins with "o": "photos/other" leaves "ther", which is
    // not an object's path.
    if (tail[0] != '/') return Error(404, "Not Found.");
    const std::string name = tail.substr(1);
    if (request.method == "GET") return Object(request, state, name);
    if (request.method == "DELETE") return Delete(request, state, name);
    return WrongMethod("GET, DELETE", "objects are read with GET and deleted with DELETE");
}

}  // namespace Server
