// The server's handling of requests from raw bytes: parsed as a connection parses them
// (several in a row, as a client may send them on one connection), then routed and served
// over a core in memory. Whatever the bytes, nothing escapes as an exception, every answer
// has a real status, a JSON answer's body is JSON, and a write is answered.
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <boost/beast/http/parser.hpp>
#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "FuzzCore.h"
#include "server/IncomingRequest.h"
#include "server/Router.h"
#include "server/SharedState.h"

namespace {

namespace http = boost::beast::http;

void CheckReply(const Server::HttpReply& reply) {
    FUZZ_CHECK(reply.status >= 200 && reply.status <= 599);
    if (reply.contentType.starts_with("application/json")) FUZZ_CHECK(nlohmann::json::accept(reply.body));
}

Server::HttpReply Serve(const Server::HttpRequest& request, Server::SharedState& state) {
    Server::Routed routed;
    try {
        if (std::optional<Server::Routed> now = Server::RouteOnArrival(request, state)) {
            routed = std::move(*now);
        } else {
            routed = Server::Route(request, state);
        }
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "%s %s: %s\n", request.method.c_str(), request.path.c_str(), fault.what());
        FUZZ_CHECK(!"a request made the router throw");
    }
    if (!routed.later) return routed.reply;
    auto answer = std::make_shared<std::promise<Server::HttpReply>>();
    std::future<Server::HttpReply> answered = answer->get_future();
    routed.later([answer](Server::HttpReply reply) { answer->set_value(std::move(reply)); });
    FUZZ_CHECK(answered.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
    return answered.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::unique_ptr<Core::BackendCore> core = OpenFuzzCore();
    Server::ServerOptions options;
    options.log = [](const std::string&) {};
    Server::SharedState state(*core, options, "http://127.0.0.1:8080", [](std::function<void()> job) { job(); });

    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (int requests = 0; requests < 4 && !bytes.empty(); ++requests) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(options.maxHeaderBytes));
        parser.body_limit(options.maxBodyBytes);
        boost::beast::error_code error;
        while (!parser.is_done() && !bytes.empty()) {
            const size_t used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), error);
            FUZZ_CHECK(used <= bytes.size());
            bytes.remove_prefix(used);
            if (error || used == 0) break;
        }
        if (!parser.is_done()) break;  // a connection would answer 400 or wait for more
        Server::WireRequest message = parser.release();
        Server::HttpRequest request;
        if (!Server::ToHttpRequest(message, "192.0.2.1", request).Ok()) continue;
        FUZZ_CHECK(request.path.starts_with('/'));
        CheckReply(Serve(request, state));
    }
    state.writes.Stop();
    return 0;
}
