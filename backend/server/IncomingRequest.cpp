/*
 * Turns a parsed Beast message into the router's own request, refusing it when the Host count or
 * the target is wrong. The target passes through OriginForm first, then is cut at its question
 * mark, and only then are the two halves decoded. The body is moved out last, once nothing more
 * can fail.
 */
#include "server/IncomingRequest.h"

#include <cctype>

#include "server/UrlText.h"

namespace Server {
namespace {

namespace http = boost::beast::http;

// Only the text is folded, so the prefix has to be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// "http://host:port/a/b?q" is "/a/b?q"; "http://host?q" is "/?q". Proxies and some clients
// send this form; the host named there is this server, whatever it says.
std::string OriginForm(std::string_view target) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (!StartsWithNoCase(target, scheme)) continue;
        const std::string_view rest = target.substr(scheme.size());
        const size_t end = rest.find_first_of("/?");
        if (end == std::string_view::npos) return "/";
        std::string origin(rest.substr(end));
        if (origin.front() == '?') origin.insert(origin.begin(), '/');
        return origin;
    }
    return std::string(target);
}

}  // namespace

Core::Status ToHttpRequest(WireRequest& message, const std::string& remoteAddress, HttpRequest& request) {
    // An HTTP/1.0 request may leave Host out, but two of them are refused in any version.
    const size_t hosts = message.count(http::field::host);
    if (hosts > 1 || (hosts == 0 && message.version() >= 11)) {
        return Core::Status::Fail("an HTTP/1.1 request names its Host once");
    }
    request.method.assign(message.method_string().data(), message.method_string().size());
    if (message.method() == http::verb::head) request.method = "GET";
    request.remoteAddress = remoteAddress;
    const std::string target = OriginForm(std::string_view(message.target().data(), message.target().size()));
    // The cut comes before decoding, so an escaped question mark stays in the path: "/a%3Fb?c=1"
    // has the path "/a?b" and the query "c=1".
    const size_t question = target.find('?');
    std::optional<std::string> path = PercentDecode(std::string_view(target).substr(0, question), false);
    auto query =
        ParseQuery(question == std::string::npos ? std::string_view() : std::string_view(target).substr(question + 1));
    // A target such as "*" has no leading slash, so it fails here even if it decodes.
    if (!path || !query || !path->starts_with('/')) return Core::Status::Fail("malformed request target");
    request.path = std::move(*path);
    request.query = std::move(*query);
    for (const auto& field : message) {
        std::string name(field.name_string().data(), field.name_string().size());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A name sent twice keeps the later value.
        request.headers[std::move(name)] = std::string(field.value().data(), field.value().size());
    }
    request.body = std::move(message.body());
    return Core::Status::Success();
}

}  // namespace Server
