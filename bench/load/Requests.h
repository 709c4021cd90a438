#pragma once
// The requests the load sends, as bytes on the wire: the server's accounts, database and
// event-stream requests (HTTP/1.1, keep-alive) and Redis's SET (RESP).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Load {

struct HttpTarget {
    std::string host;
    uint16_t port = 0;
};

// "http://HOST:PORT" with an optional trailing "/"; an error names what is wrong.
std::optional<HttpTarget> ParseHttpUrl(std::string_view url, std::string& error);

struct Account {
    std::string localId;
    std::string idToken;
};

std::string SignUpRequest(const HttpTarget& target, const std::string& email, const std::string& password);
std::string SignInRequest(const HttpTarget& target, const std::string& email, const std::string& password);
// An accounts answer's localId and idToken; otherwise the error, with the server's message.
std::optional<Account> ReadAccount(std::string_view body, std::string& error);

// PUT, GET and event stream of "<path>.json" as the account. The PUT asks for no answer body
// (print=silent, answered 204), as the game's saves do.
std::string PutRequest(const HttpTarget& target, std::string_view path, std::string_view idToken,
                       std::string_view json);
std::string GetRequest(const HttpTarget& target, std::string_view path, std::string_view idToken);
std::string StreamRequest(const HttpTarget& target, std::string_view path, std::string_view idToken);

std::string RespSetCommand(std::string_view key, std::string_view value);

}  // namespace Load
