/*
 * Lookups in a request's decoded query parameters and headers, and the building of JSON replies.
 */
#include "server/HttpMessage.h"

namespace Server {

const std::string* HttpRequest::Query(const std::string& name) const {
    for (const auto& [key, value] : query) {
        if (key == name) return &value;
    }
    return nullptr;
}

// An absent header and one sent empty both give an empty string.
std::string HttpRequest::Header(const std::string& lowerName) const {
    const auto found = headers.find(lowerName);
    return found == headers.end() ? std::string() : found->second;
}

HttpReply JsonReply(int status, std::string json) {
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(json);
    return reply;
}

}  // namespace Server
