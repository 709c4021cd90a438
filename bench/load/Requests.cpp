#include "load/Requests.h"

#include <cctype>
#include <charconv>

#include <nlohmann/json.hpp>

#include "common/PercentEncoding.h"

namespace Load {
namespace {

std::string HostHeader(const HttpTarget& target) { return target.host + ":" + std::to_string(target.port); }

std::string PostJson(const HttpTarget& target, std::string_view action, const std::string& body) {
    std::string request = "POST /v1/accounts:" + std::string(action) + " HTTP/1.1\r\nHost: " + HostHeader(target) +
                          "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n";
    return request + body;
}

std::string Credentials(const std::string& email, const std::string& password) {
    // Building the body through the library escapes quotes and backslashes in either value.
    return nlohmann::json{{"email", email}, {"password", password}, {"returnSecureToken", true}}.dump();
}

std::string Target(std::string_view path, std::string_view idToken) {
    std::string target = "/";
    target.append(path);
    target += ".json?auth=";
    target += Common::PercentEncoded(idToken);
    return target;
}

}  // namespace

std::optional<HttpTarget> ParseHttpUrl(std::string_view url, std::string& error) {
    constexpr std::string_view scheme = "http://";
    if (url.substr(0, scheme.size()) != scheme) {
        error = "the address must start with http:// (got \"" + std::string(url) + "\")";
        return std::nullopt;
    }
    std::string_view rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    const size_t colon = rest.rfind(':');
    HttpTarget target;
    target.host = std::string(rest.substr(0, colon));
    const std::string_view port = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // The port is 16 bits wide, so 70000 is out of range; requiring next to reach the end refuses
    // "80x" and "80/path".
    const auto [next, problem] = std::from_chars(port.data(), port.data() + port.size(), target.port);
    if (target.host.empty() || port.empty() || problem != std::errc() || next != port.data() + port.size() ||
        target.port == 0) {
        error = "the address must be http://HOST:PORT (got \"" + std::string(url) + "\")";
        return std::nullopt;
    }
    return target;
}

std::string SignUpRequest(const HttpTarget& target, const std::string& email, const std::string& password) {
    return PostJson(target, "signUp", Credentials(email, password));
}

std::string SignInRequest(const HttpTarget& target, const std::string& email, const std::string& password) {
    return PostJson(target, "signInWithPassword", Credentials(email, password));
}

// Both fields must be strings for an account to be returned. The error is written only on failure,
// and a body that is not JSON is quoted up to 200 bytes.
std::optional<Account> ReadAccount(std::string_view body, std::string& error) {
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_object() && answer.contains("localId") && answer["localId"].is_string() &&
        answer.contains("idToken") && answer["idToken"].is_string()) {
        return Account{answer["localId"].get<std::string>(), answer["idToken"].get<std::string>()};
    }
    if (answer.is_object() && answer.contains("error") && answer["error"].is_object() &&
        answer["error"].contains("message") && answer["error"]["message"].is_string()) {
        error = answer["error"]["message"].get<std::string>();
    } else {
        error = "not an accounts answer: " + std::string(body.substr(0, 200));
    }
    return std::nullopt;
}

std::string PutRequest(const HttpTarget& target, std::string_view path, std::string_view idToken,
                       std::string_view json) {
    std::string request = "PUT " + Target(path, idToken) + "&print=silent HTTP/1.1\r\nHost: " + HostHeader(target) +
                          "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(json.size()) +
                          "\r\n\r\n";
    request.append(json);
    return request;
}

std::string GetRequest(const HttpTarget& target, std::string_view path, std::string_view idToken) {
    return "GET " + Target(path, idToken) + " HTTP/1.1\r\nHost: " + HostHeader(target) + "\r\n\r\n";
}

// The same as GetRequest but for the Accept header, which asks for an event stream in place of a
// single value.
std::string StreamRequest(const HttpTarget& target, std::string_view path, std::string_view idToken) {
    return "GET " + Target(path, idToken) + " HTTP/1.1\r\nHost: " + HostHeader(target) +
           "\r\nAccept: text/event-stream\r\n\r\n";
}

// An array of three length-prefixed strings, so key and value may hold any bytes, line breaks
// included: the key "ab" is sent as "$2\r\nab\r\n".
std::string RespSetCommand(std::string_view key, std::string_view value) {
    std::string command = "*3\r\n$3\r\nSET\r\n$" + std::to_string(key.size()) + "\r\n";
    command.append(key);
    command += "\r\n$" + std::to_string(value.size()) + "\r\n";
    command.append(value);
    command += "\r\n";
    return command;
}

}  // namespace Load
