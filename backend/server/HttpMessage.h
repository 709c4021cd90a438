#pragma once
// Requests and replies as the handlers see them: plain values, so the handlers know
// nothing of the network layer.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Server {

struct HttpRequest {
    std::string method;                                      // "GET", "PUT", ...
    std::string path;                                        // percent-decoded, without the query
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
    std::map<std::string, std::string> headers;              // names in lower case
    std::string body;
    std::string remoteAddress;

    // The first value of a query parameter, or empty.
    const std::string* Query(const std::string& name) const;
    std::string Header(const std::string& lowerName) const;
};

struct HttpReply {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// A reply with a JSON body (already JSON text).
HttpReply JsonReply(int status, std::string json);

// The Date header of an answer sent now: "Sun, 03 Jan 2027 22:26:35 GMT".
std::string HttpDate();

}  // namespace Server
