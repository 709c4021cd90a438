#pragma once
// Where the server listens, and whether it may listen there without TLS.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Result.h"

namespace Server {

struct ListenAddress {
    std::string host;  // without brackets for IPv6
    uint16_t port = 0;
};

// "127.0.0.1:8080", "[::1]:8080", "localhost:0", "0.0.0.0:443".
Core::Result<ListenAddress> ParseListenAddress(std::string_view text);

// 127.0.0.0/8, ::1 and "localhost".
bool IsLoopback(const std::string& host);

// Plain HTTP carries tokens and passwords in the clear, so off loopback it needs TLS or
// the operator's explicit --insecure.
Core::Status CheckTransportPolicy(const ListenAddress& address, bool tls, bool insecure);

}  // namespace Server
