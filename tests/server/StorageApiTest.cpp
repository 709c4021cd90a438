/*
 * Checks the photo path of the storage API over real HTTP: upload with a sign-in, download with
 * the token the upload answered, and the refusals around both. The tests share the one TestServer
 * and its core, so they stay apart by signing up fresh accounts and by starting object names with
 * the account's id, which is also what gives a player the right to write them. Upload sends the
 * request, and the JSON it answers carries the download token the later requests use.
 */
#include "ServerFixture.h"

namespace {

// The accounts live in the one core shared by the whole test program, so an address may be signed
// up only once. The counter separates the tests here, and the domain separates them from other
// test files.
std::string Unique(const std::string& name) {
    static int counter = 0;
    return name + std::to_string(++counter) + "@storage.example.com";
}

std::string ObjectsUrl(const std::string& bucket = "test-bucket") {
    return TestServer::Get().Base() + "/v0/b/" + bucket + "/o";
}

// `name` goes into the query as it stands, so it must need no percent-encoding.
HttpResponse Upload(const std::string& name, const std::string& bytes, const std::string& idToken,
                    const std::string& uploadType = "media") {
    return Post(ObjectsUrl() + "?uploadType=" + uploadType + "&name=" + name, bytes,
                {"Content-Type: image/jpeg", "Authorization: Firebase " + idToken});
}

TEST(StorageApi, UploadThenDownloadByToken) {
    const Account player = SignUp(Unique("photographer"));
    const std::string name = player.id + "1700000000.jpg";
    // The length is given because the text contains a NUL, where a plain C string would end: 4
    // bytes of header, 20 of text and 2 at the end make 26.
    const std::string bytes("\xff\xd8\xff\xe0 not really a photo \x00\x01", 26);

    const HttpResponse uploaded = Upload(name, bytes, player.idToken);
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    const Json metadata = Body(uploaded);
    EXPECT_EQ(metadata["name"], name);
    EXPECT_EQ(metadata["bucket"], "test-bucket");
    EXPECT_EQ(metadata["size"], std::to_string(bytes.size()));
    const std::string token = metadata["downloadTokens"];
    ASSERT_FALSE(token.empty());

    // The core's own download address leads to the bytes.
    Core::Result<std::string> address = TestServer::Get().core().DownloadAddress(Core::Identity::User(player.id), name);
    ASSERT_TRUE(address.Ok()) << address.error;
    // The token is the one the upload answered, so asking the core for the address does not
    // replace it.
    EXPECT_EQ(address.value, ObjectsUrl() + "/" + name + "?token=" + token);
    const HttpResponse downloaded = Get(address.value);
    EXPECT_EQ(downloaded.status, 200);
    EXPECT_EQ(downloaded.body, bytes);
    EXPECT_EQ(downloaded.headers.at("content-type"), "image/jpeg");
    EXPECT_EQ(Get(ObjectsUrl() + "/" + name + "?alt=media&token=" + token).body, bytes);

    const HttpResponse described = Get(ObjectsUrl() + "/" + name, {"Authorization: Bearer " + player.idToken});
    ASSERT_EQ(described.status, 200) << described.body;
    EXPECT_EQ(Body(described)["downloadTokens"], token);
}

TEST(StorageApi, LargePhotoAfterContinue) {
    // libcurl asks "Expect: 100-continue" before a body of this size.
    const Account player = SignUp(Unique("large"));
    const std::string bytes(3 * 1024 * 1024, 'p');
    const HttpResponse uploaded = Upload(player.id + "9.jpg", bytes, player.idToken);
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    const std::string token = Body(uploaded)["downloadTokens"];
    EXPECT_EQ(Get(ObjectsUrl() + "/" + player.id + "9.jpg?alt=media&token=" + token).body, bytes);
    // 12 MiB is over the size the server takes, while the 3 MiB above are well within it.
    EXPECT_EQ(Upload(player.id + "10.jpg", std::string(12 * 1024 * 1024, 'p'), player.idToken).status, 413);
}

TEST(StorageApi, RefusalsAndBadRequests) {
    const Account owner = SignUp(Unique("owner"));
    const Account other = SignUp(Unique("intruder"));
    const std::string name = owner.id + "1.jpg";
    ASSERT_EQ(Upload(name, "photo", owner.idToken).status, 200);
    struct Case {
        const char* what;
        HttpResponse response;
        long status;
    };
    // The requests run while the list is built, from top to bottom, with `name` already stored. A
    // wrong token gets the same 404 as an unknown object, while a missing token gets 403.
    const std::vector<Case> cases = {
        {"wrong token", Get(ObjectsUrl() + "/" + name + "?alt=media&token=guess"), 404},
        {"no token", Get(ObjectsUrl() + "/" + name + "?alt=media"), 403},
        {"unknown object", Get(ObjectsUrl() + "/" + owner.id + "2.jpg?token=guess"), 404},
        {"another's name", Upload(owner.id + "3.jpg", "photo", other.idToken), 403},
        {"another's metadata", Get(ObjectsUrl() + "/" + name, {"Authorization: Bearer " + other.idToken}), 403},
        {"anonymous upload", Post(ObjectsUrl() + "?name=" + name, "photo", {"Content-Type: image/jpeg"}), 403},
        {"unknown token", Upload(owner.id + "4.jpg", "photo", "bogus"), 401},
        {"no name", Post(ObjectsUrl(), "photo", {"Authorization: Bearer " + owner.idToken}), 400},
        {"bad name", Upload(owner.id + "..jpg", "photo", owner.idToken), 400},
        {"multipart", Upload(owner.id + "5.jpg", "photo", owner.idToken, "multipart"), 400},
        {"other bucket", Get(ObjectsUrl("elsewhere") + "/" + name + "?alt=media&token=x"), 404},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.response.status, c.status) << c.what << ": " << c.response.body;
        // Each refusal must also carry a JSON body with an error message, not just the status.
        EXPECT_TRUE(Body(c.response)["error"].contains("message")) << c.what << ": " << c.response.body;
    }
}

}  // namespace
