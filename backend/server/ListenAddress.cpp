/*
 * Parses the listening address, then decides whether plain HTTP may be served on it. Hosts are
 * limited to IP literals and "localhost", so no name lookup takes part, and the policy check has
 * IsLoopback read the same host text the parser stored.
 */
#include "server/ListenAddress.h"

#include <arpa/inet.h>

#include <charconv>

namespace Server {

Core::Result<ListenAddress> ParseListenAddress(std::string_view text) {
    using R = Core::Result<ListenAddress>;
    const char* const usage = "give the address as HOST:PORT, for example 127.0.0.1:8080 or [::1]:8080";
    ListenAddress address;
    std::string_view portText;
    if (text.starts_with('[')) {
        const size_t close = text.find(']');
        // For "[::1]:8080" the bracket closes at 4, so the host is the 3 characters from 1 and the
        // port starts at 6. The length test keeps "[::1]" from being read past its end.
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return R::Fail(usage);
        address.host = std::string(text.substr(1, close - 1));
        portText = text.substr(close + 2);
    } else {
        const size_t colon = text.rfind(':');
        // A second colon means an IPv6 address without brackets, where "::1:80" could be read
        // either way.
        if (colon == std::string_view::npos || text.find(':') != colon) return R::Fail(usage);
        address.host = std::string(text.substr(0, colon));
        portText = text.substr(colon + 1);
    }
    if (address.host.empty() || portText.empty()) return R::Fail(usage);
    unsigned port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // Stopping early rejects "80x", and a value too big for unsigned comes back as an error; 0
    // passes.
    if (error != std::errc() || end != portText.data() + portText.size() || port > 65535) {
        return R::Fail("the port must be a number from 0 to 65535");
    }
    address.port = static_cast<uint16_t>(port);
    if (address.host != "localhost") {
        unsigned char bytes[16];
        if (inet_pton(AF_INET, address.host.c_str(), bytes) != 1 &&
            inet_pton(AF_INET6, address.host.c_str(), bytes) != 1) {
            return R::Fail("the host must be an IP address or localhost: " + address.host);
        }
    }
    return R::Of(std::move(address));
}

bool IsLoopback(const std::string& host) {
    if (host == "localhost") return true;
    unsigned char bytes[16];
    if (inet_pton(AF_INET, host.c_str(), bytes) == 1) return bytes[0] == 127;
    if (inet_pton(AF_INET6, host.c_str(), bytes) == 1) {
        for (int i = 0; i < 15; ++i) {
            if (bytes[i] != 0) return false;
        }
        return bytes[15] == 1;
    }
    return false;
}

Core::Status CheckTransportPolicy(const ListenAddress& address, bool tls, bool insecure) {
    if (tls || insecure || IsLoopback(address.host)) return Core::Status::Success();
    return Core::Status::Fail("refusing plain HTTP on " + address.host +
                              ": passwords and tokens would cross the network in the clear; give --tls-cert and "
                              "--tls-key, or --insecure if something in front of the server adds TLS");
}

}  // namespace Server
