// The server's plain parts: listen addresses and their policy, URL text, event text.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server/EventStream.h"
#include "server/ListenAddress.h"
#include "server/UrlText.h"

namespace {

// A table of texts and what parsing must give. Brackets are needed around an IPv6 host, so
// "::1:80" is refused, and they are stripped from the result: "[::1]:443" gives the host "::1".
// Port 0 is accepted, while 65536, one more than a uint16_t holds, is refused, and so is "80x",
// whose tail is not a digit. Of the names, "localhost" passes and "example.com" does not.
TEST(ListenAddress, Parses) {
    struct Case {
        std::string text;
        bool ok;
        std::string host;
        uint16_t port;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"[::1]:443", true, "::1", 443},
        {"localhost:0", true, "localhost", 0},
        {"0.0.0.0:65535", true, "0.0.0.0", 65535},
        {"127.0.0.1", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:80x", false, "", 0},
        {"::1:80", false, "", 0},
        {"example.com:80", false, "", 0},
        {":80", false, "", 0},
        {"[::1]80", false, "", 0},
    };
    for (const Case& c : cases) {
        const Core::Result<Server::ListenAddress> parsed = Server::ParseListenAddress(c.text);
        EXPECT_EQ(parsed.Ok(), c.ok) << c.text << ": " << parsed.error;
        // A case that should fail has only its verdict checked. The second half of the condition
        // keeps the host and port of a failed parse from being compared after the line above has
        // already reported it.
        if (!c.ok || !parsed.Ok()) continue;
        EXPECT_EQ(parsed.value.host, c.host) << c.text;
        EXPECT_EQ(parsed.value.port, c.port) << c.text;
    }
}

TEST(ListenAddress, PlainHttpOnlyOnLoopbackUnlessTold) {
    struct Case {
        std::string host;
        bool tls;
        bool insecure;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", false, false, true},  {"127.5.0.9", false, false, true}, {"::1", false, false, true},
        {"localhost", false, false, true},  {"0.0.0.0", false, false, false},  {"::", false, false, false},
        {"192.0.2.7", false, false, false}, {"0.0.0.0", true, false, true},    {"0.0.0.0", false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Server::CheckTransportPolicy({c.host, 80}, c.tls, c.insecure).Ok(), c.allowed) << c.host;
    }
}

TEST(UrlText, DecodesQueries) {
    // One query with the odd forms together: %2B is a real plus while a bare + is a space, the
    // empty piece between the two & signs gives no pair, and a name without an equals sign gets an
    // empty value.
    const auto pairs = Server::ParseQuery("auth=a%2Bb&equalTo=%22x+y%40z%22&&flag");
    ASSERT_TRUE(pairs);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"auth", "a+b"}, {"equalTo", "\"x y@z\""}, {"flag", ""}};
    EXPECT_EQ(*pairs, expected);
    // An escape needs two hex digits, in a name as well as in a value; one broken escape fails the
    // whole query instead of being kept as text.
    for (const char* broken : {"a=%", "a=%2", "a=%g0", "%zz=1"}) EXPECT_FALSE(Server::ParseQuery(broken)) << broken;
    // With false as the second argument a plus stays a plus, while %2F is still decoded to a
    // slash.
    EXPECT_EQ(Server::PercentDecode("/a+b%2F", false), "/a+b/");
}

TEST(EventStream, ChangesAsPutOrPatch) {
    struct Case {
        const char* what;
        std::optional<std::string> before;
        std::optional<std::string> after;
        std::string event;
        std::string data;
    };
    // A patch names only the top-level children that differ, with null for a removed one, and
    // carries a changed child whole. It needs two objects with at least one key in common: {"a":1}
    // to {"b":1} shares none, so it is sent as a put of the new value. A scalar, a list or an
    // absent side also gives a put.
    const std::vector<Case> cases = {
        {"one child", R"({"a":1,"b":2})", R"({"a":1,"b":3})", "patch", R"({"b":3})"},
        {"added and removed", R"({"a":1,"b":2})", R"({"a":1,"c":4})", "patch", R"({"c":4,"b":null})"},
        {"nested child", R"({"a":{"x":1},"b":2})", R"({"a":{"x":2},"b":2})", "patch", R"({"a":{"x":2}})"},
        {"nothing shared", R"({"a":1})", R"({"b":1})", "put", R"({"b":1})"},
        {"removed", R"({"a":1})", std::nullopt, "put", "null"},
        {"created", std::nullopt, R"({"a":1})", "put", R"({"a":1})"},
        {"scalar", "5", "6", "put", "6"},
        {"object to list", R"({"a":1})", "[1]", "put", "[1]"},
    };
    for (const Case& c : cases) {
        const std::string text = Server::ChangeEvent(c.before, c.after);
        EXPECT_EQ(text, "event: " + c.event + "\ndata: {\"path\":\"/\",\"data\":" + c.data + "}\n\n") << c.what;
    }
}

// The quick way for the core's values gives the events the parsing way gives.
TEST(EventStream, SharedValuesGiveTheSameEvents) {
    // The two overloads are compared with each other, not with fixed text, so these inputs are
    // picked for where a comparison of raw text could part from one of parsed values.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> pairs = {
        {R"({"a":1,"b":2})", R"({"a":1,"b":3})"},
        {R"({"a":1,"b":2})", R"({"a":1,"c":4})"},
        {R"({"a":{"x":1},"b":[1,{"y":"}"}]})", R"({"a":{"x":2},"b":[1,{"y":"}"}]})"},
        {R"({"a":1})", R"({"b":1})"},
        {R"({"a":1})", std::nullopt},
        {std::nullopt, R"({"a":1})"},
        {"5", "6"},
        {R"({"a":1})", "[1]"},
        {R"({"n":1,"m":"x"})", R"({"n":1.0,"m":"y"})"},    // one number written two ways
        {R"({"a": 1,"b":2})", R"({"a":1,"b":3})"},         // spaces
        {R"({"a":1,"a":2,"b":1})", R"({"a":2,"b":2})"},    // a repeated key
        {R"({"A":1,"b":1})", R"({"A":1,"b":2})"},          // one key written two ways
        {R"({"s":"q"}","t":1})", R"({"s":"q"}","t":2})"},  // quotes and braces in strings
        {R"({"a":1,"b":2})", R"({"a":1,"b":2})"},          // no change
    };
    // A null pointer is for the shared overload what nullopt is for the other one: no value at
    // that side of the change.
    const auto shared = [](const std::optional<std::string>& text) {
        return text ? std::make_shared<const std::string>(*text) : nullptr;
    };
    for (const auto& [before, after] : pairs) {
        EXPECT_EQ(Server::ChangeEvent(shared(before), shared(after)), Server::ChangeEvent(before, after))
            << before.value_or("absent") << " -> " << after.value_or("absent");
    }
}

TEST(EventStream, OneChangeIsFramedOnceForAllItsStreams) {
    Server::SharedEvents events;
    const auto before = std::make_shared<const std::string>(R"({"a":1,"b":2})");
    const auto after = std::make_shared<const std::string>(R"({"a":1,"b":3})");
    const Server::SharedText first = events.Change(before, after);
    EXPECT_EQ(*first, Server::Chunk(Server::ChangeEvent(before, after)));
    // Compares the handles, not the texts behind them: the same pair of strings must give back the
    // event already framed. The checks below dereference, because there only the text has to
    // match.
    EXPECT_EQ(events.Change(before, after), first);
    // The same text in another string is another change as far as addresses go; it reads the same.
    const auto copy = std::make_shared<const std::string>(*after);
    EXPECT_EQ(*events.Change(before, copy), *first);
    EXPECT_EQ(*events.First(after), Server::Chunk(Server::PutEvent(*after)));
    EXPECT_EQ(*events.First(nullptr), Server::Chunk(Server::PutEvent(std::nullopt)));
    EXPECT_EQ(*events.Change(after, nullptr), Server::Chunk(Server::PutEvent(std::nullopt)));
}

TEST(EventStream, ChunksCarryTheirLengthInHex) {
    EXPECT_EQ(Server::Chunk("abc"), "3\r\nabc\r\n");
    // 300 is 1*256 + 2*16 + 12, so 12c in hex. The length counts the payload alone, without the
    // line end that follows it.
    EXPECT_EQ(Server::Chunk(std::string(300, 'x')).substr(0, 5), "12c\r\n");
}

}  // namespace
