#include "engine/WebAddress.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

TEST(WebAddressTest, FileAddressesBecomeLocalPaths) {
    const std::pair<const char*, const char*> good[] = {
        {"file:///tmp/a.png", "/tmp/a.png"},
        {"FILE:///tmp/a.png", "/tmp/a.png"},
        {"file://localhost/tmp/a%20b.png", "/tmp/a b.png"},
        {"file:///tmp/my photo.png", "/tmp/my photo.png"},          // pasted unescaped
        {"file:///tmp/100%done/%zz.png", "/tmp/100%done/%zz.png"},  // not escapes: kept as typed
        {"file:///tmp/%C3%A9.png", "/tmp/\xC3\xA9.png"},
        {"file:///tmp/a%3Fb%23c.png", "/tmp/a?b#c.png"},
    };
    for (const auto& [address, path] : good) {
        std::string error;
        EXPECT_EQ(LocalPathOfFileAddress(address, error), path) << address << ": " << error;
    }
    const std::pair<const char*, const char*> bad[] = {
        {"file://server/share/a.png", "only local files can be read"},
        {"file://", "only local files can be read"},
        {"file:///tmp/a%00.png", "escaped control character"},
        {"file:///tmp/a%0Ab.png", "escaped control character"},
        {"file:///tmp/a?b.png", "%3F"},  // cut at the '?', another file would be read
        {"file:///tmp/a.png#top", "%23"},
        {"file:tmp/a.png", "no absolute file path"},
        {"http://x/a.png", "is not a file:// address"},
        {"/tmp/a.png", "is not a file:// address"},
    };
    for (const auto& [address, fragment] : bad) {
        std::string error;
        EXPECT_FALSE(LocalPathOfFileAddress(address, error)) << address;
        EXPECT_NE(error.find(fragment), std::string::npos) << address << ": " << error;
    }
}

// Storage links carry their access token in the query; user info is a password.
TEST(WebAddressTest, ShownAddressesCarryNoSecrets) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://bucket.example/o/photo.jpg?alt=media&token=secret", "https://bucket.example/o/photo.jpg"},
        {"http://user:secret@host:8080/a.png#secret", "http://host:8080/a.png"},
        {"HTTPS://Host/A.png", "https://Host/A.png"},
        {"photo.png?token=secret", "photo.png"},  // no address at all
        {"user:secret@host/a.png", "host/a.png"},
        {"http://user:secret@host/a\nforged line", "host/a?forged line"},  // refused by the parser
    };
    for (const auto& [address, shown] : cases) {
        EXPECT_EQ(ShownAddress(address), shown) << address;
        EXPECT_EQ(ShownAddress(address).find("secret"), std::string::npos) << address;
    }
}

TEST(WebAddressTest, SchemesAreLowerCaseOrEmpty) {
    const std::pair<const char*, const char*> cases[] = {
        {"HTTPS://example.com/a.png", "https"},
        {"file:///tmp/a.png", "file"},
        {"file://server/a.png", "file"},
        {"ftp://example.com/a", "ftp"},
        {"photo.png", ""},
        {"", ""},
    };
    for (const auto& [address, scheme] : cases) EXPECT_EQ(AddressScheme(address), scheme) << address;
}

}  // namespace
}  // namespace Engine
