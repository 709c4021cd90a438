// The storage protocol as hosted clients speak it: names with folders, the three upload
// kinds, metadata, listing, deleting and downloads by sign-in.
#include <cctype>
#include <regex>

#include "ServerFixture.h"

namespace {

// The domain differs from the one in the other storage tests, which count from 1 as well. Two
// files may both ask for "owner", and the shared core would refuse the second sign-up of one
// address.
std::string Unique(const std::string& name) {
    static int counter = 0;
    return name + std::to_string(++counter) + "@storage-protocol.example.com";
}

std::string ObjectsUrl() { return TestServer::Get().Base() + "/v0/b/test-bucket/o"; }

// The name as the hosted clients put it in a path or query: '/' as %2F.
std::string Encoded(const std::string& name) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Going through unsigned char matters for bytes from 0x80 up: as a negative char they would be
    // invalid for isalnum and would index outside `hex`.
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits give the first digit and the low four the second: '/' is 0x2F and
            // becomes %2F. A UTF-8 letter is encoded byte by byte, so ü turns into %C3%BC.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Auth(const Account& account) { return "Authorization: Bearer " + account.idToken; }

HttpResponse Media(const Account& account, const std::string& name, const std::string& bytes,
                   const std::string& contentType = "application/octet-stream") {
    return Post(ObjectsUrl() + "?uploadType=media&name=" + Encoded(name), bytes,
                {"Content-Type: " + contentType, Auth(account)});
}

HttpResponse Delete(const std::string& url, std::vector<std::string> headers) {
    HttpCall call;
    call.method = "DELETE";
    call.url = url;
    call.headers = std::move(headers);
    return Http(call);
}

// The line break before each boundary line belongs to the boundary and not to the part, so the
// stored object must come out as exactly `bytes`. The boundary is fixed, and the Content-Type
// header of the request has to name the same one.
std::string Multipart(const std::string& metadata, const std::string& partType, const std::string& bytes) {
    return "--b0undary\r\nContent-Type: application/json; charset=utf-8\r\n\r\n" + metadata +
           "\r\n--b0undary\r\nContent-Type: " + partType + "\r\n\r\n" + bytes + "\r\n--b0undary--";
}

TEST(StorageProtocol, ObjectNames) {
    const Account player = SignUp(Unique("names"));
    const std::string& id = player.id;
    struct Case {
        std::string name;
        long status;
    };
    // The name with a NUL is given its length, 9, because it would otherwise end after "/nul" and
    // be a valid name. The last name has 1024 x's on top of the id and the slash, so it is longer
    // than 1024 bytes in total.
    const std::vector<Case> cases = {
        {id + "/meals/1.jpg", 200},
        {id + "/a b/ü.png", 200},
        {id + "/../escape", 400},
        {id + "/..", 400},
        {id + "//double", 400},
        {id + "/trailing/", 400},
        {id + "/.hidden", 400},
        {id + "/back\\slash", 400},
        {id + std::string("/nul\0byte", 9), 400},
        {id + "/" + std::string(1024, 'x'), 400},
    };
    for (const Case& c : cases) {
        // The content repeats the name, so a download that led to another object of this test
        // would show.
        const HttpResponse uploaded = Media(player, c.name, "bytes of " + c.name);
        ASSERT_EQ(uploaded.status, c.status) << c.name << ": " << uploaded.body;
        if (c.status != 200) continue;
        EXPECT_EQ(Body(uploaded)["name"], c.name);
        const std::string token = Body(uploaded)["downloadTokens"];
        const HttpResponse downloaded = Get(ObjectsUrl() + "/" + Encoded(c.name) + "?alt=media&token=" + token);
        EXPECT_EQ(downloaded.status, 200) << c.name;
        EXPECT_EQ(downloaded.body, "bytes of " + c.name);
    }
    // The core's download address spells the folders as the hosted one does.
    Core::Result<std::string> address =
        TestServer::Get().core().DownloadAddress(Core::Identity::User(id), id + "/meals/1.jpg");
    ASSERT_TRUE(address.Ok()) << address.error;
    // Only the start of the address is compared, as the token after it is not known here.
    EXPECT_NE(address.value.find("/o/" + id + "%2Fmeals%2F1.jpg?token="), std::string::npos) << address.value;

    // A folder of the bucket folder cannot also be a file there; the database keeps both.
    ASSERT_EQ(Media(player, id + "/plain", "file").status, 200);
    EXPECT_EQ(Media(player, id + "/plain/inside", "x").status, OnPostgres() ? 200 : 409);
    // "meals" is already a folder, made by the upload of meals/1.jpg in the loop above, so this is
    // the opposite case: a file wanted where a folder is.
    EXPECT_EQ(Media(player, id + "/meals", "x").status, OnPostgres() ? 200 : 409);
}

TEST(StorageProtocol, MetadataAsTheHostedServiceAnswersIt) {
    const Account player = SignUp(Unique("metadata"));
    const std::string name = player.id + "/note.jpg";
    const HttpResponse uploaded = Media(player, name, "hello", "text/plain");
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;

    const HttpResponse described = Get(ObjectsUrl() + "/" + Encoded(name), {Auth(player)});
    ASSERT_EQ(described.status, 200) << described.body;
    const Json metadata = Body(described);
    // Reading the metadata gives exactly what the upload answered, download token included, so a
    // read neither changes the object nor renews its token.
    EXPECT_EQ(metadata, Body(uploaded));
    EXPECT_EQ(metadata["name"], name);
    EXPECT_EQ(metadata["bucket"], "test-bucket");
    // The size is a JSON string and not a number.
    EXPECT_EQ(metadata["size"], "5");
    EXPECT_EQ(metadata["contentType"], "text/plain");  // as sent, whatever the name says
    EXPECT_EQ(metadata["md5Hash"], "XUFAKrxLKna5cZ2REBfFkg==");
    const std::regex rfc3339(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z)");
    EXPECT_TRUE(std::regex_match(metadata["timeCreated"].get<std::string>(), rfc3339)) << metadata;
    EXPECT_EQ(metadata["updated"], metadata["timeCreated"]);
    // Without custom metadata the key is left out, rather than sent as an empty object.
    EXPECT_FALSE(metadata.contains("metadata"));

    const HttpResponse bytes =
        Get(ObjectsUrl() + "/" + Encoded(name) + "?alt=media&token=" + metadata["downloadTokens"].get<std::string>());
    EXPECT_EQ(bytes.body, "hello");
    EXPECT_EQ(bytes.headers.at("content-type"), "text/plain");
    EXPECT_EQ(bytes.headers.at("x-content-type-options"), "nosniff");

    // The game's photos come as raw octet-stream and are served as such.
    const HttpResponse photo = Media(player, player.id + "1700000000.jpg", "\xff\xd8\xff");
    EXPECT_EQ(Body(photo)["contentType"], "application/octet-stream");
}

TEST(StorageProtocol, MultipartUploads) {
    const Account player = SignUp(Unique("multipart"));
    // The payload is meant to trip a careless parser: it contains a line break followed by the
    // beginning of the boundary, and it ends in a NUL. The explicit length of 16 keeps that NUL.
    const std::string bytes("\x89PNG\r\n--b0und\r\n\x00\x01", 16);
    const std::string name = player.id + "/pics/lunch.png";
    const std::string body =
        Multipart(R"({"name": ")" + name + R"(", "contentType": "image/png", "metadata": {"meal": "lunch"}})",
                  "application/octet-stream", bytes);
    const std::string type = "Content-Type: multipart/related; boundary=b0undary";
    struct Way {
        const char* what;
        std::string query;
        std::vector<std::string> headers;
    };
    // Both ways send the same body to the same name, so the second upload replaces the first. The
    // second has no uploadType in the query and is recognised by its header alone.
    const std::vector<Way> ways = {
        {"upload type", "?uploadType=multipart", {type, Auth(player)}},
        {"protocol header only", "?name=" + Encoded(name), {type, "X-Goog-Upload-Protocol: multipart", Auth(player)}},
    };
    for (const Way& way : ways) {
        const HttpResponse uploaded = Post(ObjectsUrl() + way.query, body, way.headers);
        ASSERT_EQ(uploaded.status, 200) << way.what << ": " << uploaded.body;
        const Json metadata = Body(uploaded);
        EXPECT_EQ(metadata["name"], name) << way.what;
        EXPECT_EQ(metadata["contentType"], "image/png") << way.what;
        EXPECT_EQ(metadata["size"], "16") << way.what;
        EXPECT_EQ(metadata["metadata"], Json({{"meal", "lunch"}})) << way.what;
        const HttpResponse downloaded = Get(ObjectsUrl() + "/" + Encoded(name) +
                                            "?alt=media&token=" + metadata["downloadTokens"].get<std::string>());
        EXPECT_EQ(downloaded.body, bytes) << way.what;
    }
    // Without a type in the metadata, the file part's own type is the object's.
    const HttpResponse typed = Post(ObjectsUrl() + "?uploadType=multipart&name=" + Encoded(player.id + "/t"),
                                    Multipart("{}", "image/jpeg", "j"), {type, Auth(player)});
    EXPECT_EQ(Body(typed)["contentType"], "image/jpeg") << typed.body;

    struct Bad {
        const char* what;
        std::string contentType;
        std::string body;
    };
    // Well formed, so each bad case below differs from it in one respect. Cutting 20 characters
    // removes the 14 of the closing boundary with its line break, the payload x, the 4 of the
    // blank line and the g of image/png, so the body ends inside the part's headers.
    const std::string good = Multipart(R"({"name": ")" + player.id + R"(/x"})", "image/png", "x");
    const std::vector<Bad> bads = {
        {"no boundary", "Content-Type: multipart/related", good},
        {"other boundary", "Content-Type: multipart/related; boundary=other", good},
        {"one part", type, "--b0undary\r\n\r\n{}\r\n--b0undary--"},
        {"header into the boundary", type, "--b0undary\r\nContent-Type: x\r\n\r\n--b0undary\r\n\r\nx\r\n--b0undary--"},
        {"empty part into the boundary", type, "--b0undary\r\n\r\n--b0undary\r\n\r\nx\r\n--b0undary--"},
        {"cut off", type, good.substr(0, good.size() - 20)},
        {"metadata not JSON", type, Multipart("{name", "image/png", "x")},
        {"name not a string", type, Multipart(R"({"name": 5})", "image/png", "x")},
        {"metadata values not strings", type, Multipart(R"({"name": "x", "metadata": {"a": 1}})", "image/png", "x")},
        {"no name", type, Multipart("{}", "image/png", "x")},
    };
    for (const Bad& bad : bads) {
        const HttpResponse refused =
            Post(ObjectsUrl() + "?uploadType=multipart", bad.body, {bad.contentType, Auth(player)});
        EXPECT_EQ(refused.status, 400) << bad.what << ": " << refused.body;
    }
    // The body is the valid one, and the name inside it lies under the first player's id. The
    // refusal of another account shows that ownership is checked for a name from the metadata too.
    EXPECT_EQ(Post(ObjectsUrl() + "?uploadType=multipart", good, {type, Auth(SignUp(Unique("other")))}).status, 403);
}

TEST(StorageProtocol, ObjectsAreAtMostTenMiBHoweverUploaded) {
    const Account player = SignUp(Unique("sizes"));
    // 10 MiB is the largest size accepted: 10485760 bytes pass and one more gives 413. For
    // multipart the file part alone is one byte too long, whatever the parts around it add.
    const std::string limit(10 * 1024 * 1024, 'x');
    const std::string type = "Content-Type: multipart/related; boundary=b0undary";
    struct Case {
        const char* what;
        HttpResponse response;
        long status;
    };
    const std::vector<Case> cases = {
        {"media at the limit", Media(player, player.id + "/full", limit), 200},
        {"media past it", Media(player, player.id + "/over", limit + "x"), 413},
        {"multipart past it",
         Post(ObjectsUrl() + "?uploadType=multipart&name=" + Encoded(player.id + "/over"),
              Multipart("{}", "image/png", limit + "x"), {type, Auth(player)}),
         413},
    };
    for (const Case& c : cases) EXPECT_EQ(c.response.status, c.status) << c.what << ": " << c.response.body;
}

// `url` stays empty when the start was refused, so tests of refusals look at `started` and the
// others check it before they send chunks.
struct Session {
    std::string url;
    HttpResponse started;
};

// Opens an upload session without sending any of the object's bytes. The request body is the
// object's metadata, and `extra` can announce its type or length. The session's address comes back
// in a header and is what Chunk posts to.
Session StartResumable(const Account& account, const std::string& name, std::vector<std::string> extra = {}) {
    extra.push_back(Auth(account));
    extra.push_back("X-Goog-Upload-Protocol: resumable");
    extra.push_back("X-Goog-Upload-Command: start");
    extra.push_back("Content-Type: application/json");
    Session session;
    session.started =
        Post(ObjectsUrl() + "?uploadType=resumable&name=" + Encoded(name), R"({"metadata": {"dish": "soup"}})", extra);
    if (session.started.headers.count("x-goog-upload-url"))
        session.url = session.started.headers.at("x-goog-upload-url");
    return session;
}

// `offset` is the number of bytes sent before this chunk. No sign-in is added: the session address
// is enough to go on, and a test that wants one passes it in `extra`.
HttpResponse Chunk(const Session& session, const std::string& command, size_t offset, const std::string& bytes,
                   std::vector<std::string> extra = {}) {
    extra.push_back("X-Goog-Upload-Command: " + command);
    extra.push_back("X-Goog-Upload-Offset: " + std::to_string(offset));
    return Post(session.url, bytes, extra);
}

TEST(StorageProtocol, ResumableUploadInChunks) {
    const Account player = SignUp(Unique("resumable"));
    const std::string name = player.id + "/big/photo.jpg";
    const Session session = StartResumable(player, name, {"X-Goog-Upload-Header-Content-Type: image/jpeg"});
    ASSERT_EQ(session.started.status, 200) << session.started.body;
    ASSERT_FALSE(session.url.empty());
    EXPECT_EQ(session.started.headers.at("location"), session.url);
    EXPECT_EQ(session.started.headers.at("x-goog-upload-status"), "active");

    // 300 KiB are 307200 bytes, so the last chunk has to start at offset 307200, and with its 8
    // bytes the object is 307208 long.
    const std::string first(300 * 1024, 'a');
    const std::string second = "the rest";
    const HttpResponse one = Chunk(session, "upload", 0, first);
    ASSERT_EQ(one.status, 200) << one.body;
    EXPECT_EQ(one.headers.at("x-goog-upload-status"), "active");
    // A client that lost an answer asks this way how much arrived, and goes on from there.
    const HttpResponse query = Post(session.url, "", {"X-Goog-Upload-Command: query"});
    EXPECT_EQ(query.headers.at("x-goog-upload-size-received"), std::to_string(first.size()));
    // A chunk sent again at its old offset is refused with the size the server holds.
    const HttpResponse again = Chunk(session, "upload", 0, first);
    EXPECT_EQ(again.status, 400);
    // The size is unchanged after the refusal, so the repeated chunk was not appended.
    EXPECT_EQ(again.headers.at("x-goog-upload-size-received"), std::to_string(first.size()));

    const HttpResponse last = Chunk(session, "upload, finalize", first.size(), second, {Auth(player)});
    ASSERT_EQ(last.status, 200) << last.body;
    EXPECT_EQ(last.headers.at("x-goog-upload-status"), "final");
    const Json metadata = Body(last);
    EXPECT_EQ(metadata["name"], name);
    // The type comes from the header sent at the start. The Content-Type of that request was
    // application/json and describes only the metadata.
    EXPECT_EQ(metadata["contentType"], "image/jpeg");
    EXPECT_EQ(metadata["size"], std::to_string(first.size() + second.size()));
    EXPECT_EQ(metadata["metadata"], Json({{"dish", "soup"}}));
    const HttpResponse downloaded = Get(ObjectsUrl() + "/" + Encoded(name) + "?alt=media", {Auth(player)});
    EXPECT_EQ(downloaded.body, first + second);
    // A finished session is gone.
    EXPECT_EQ(Chunk(session, "upload, finalize", 0, "x").status, 404);
}

TEST(StorageProtocol, AResumableUploadGoesOnAtAnotherServer) {
    // A second server over the same core, with a port of its own. The two have only the core and
    // the test options in common, so a session that goes on here cannot depend on the memory of
    // the server that started it.
    Core::Result<std::unique_ptr<Server::Server>> second = Server::Server::Listen(TestServer::Options());
    ASSERT_TRUE(second.Ok()) << second.error;
    ASSERT_TRUE(second.value->Run(TestServer::Get().core()).Ok());
    const Account player = SignUp(Unique("traveller"));
    const std::string name = player.id + "/moved.jpg";
    Session session = StartResumable(player, name);
    ASSERT_EQ(Chunk(session, "upload", 0, "first ").status, 200);
    // The server that answered the start is gone; its address is swapped for the other's.
    const std::string base = TestServer::Get().Base();
    // The next line cuts off base.size() characters, which is right only if the address starts
    // with this server's base. The path and query that name the session stay as they were.
    ASSERT_TRUE(session.url.starts_with(base)) << session.url;
    session.url = second.value->BaseUrl() + session.url.substr(base.size());
    // "first " is 6 bytes long with its space, hence the offset.
    const HttpResponse last = Chunk(session, "upload, finalize", 6, "second");
    ASSERT_EQ(last.status, 200) << last.body;
    EXPECT_EQ(Get(ObjectsUrl() + "/" + Encoded(name) + "?alt=media", {Auth(player)}).body, "first second");
}

TEST(StorageProtocol, ResumableUploadRefusals) {
    const Account player = SignUp(Unique("resumer"));
    const Account other = SignUp(Unique("hijacker"));
    const std::string name = player.id + "/r.jpg";

    const Session foreign = StartResumable(player, name);
    ASSERT_EQ(foreign.started.status, 200) << foreign.started.body;
    // A chunk may come without a sign-in, but one that comes with another account's is refused.
    EXPECT_EQ(Chunk(foreign, "upload, finalize", 0, "x", {Auth(other)}).status, 403);

    // A cancelled session ends, and its bytes are not stored.
    const Session cancelled = StartResumable(player, player.id + "/cancelled.jpg");
    ASSERT_EQ(Chunk(cancelled, "upload", 0, "half").status, 200);
    HttpResponse cancel = Post(cancelled.url, "", {"X-Goog-Upload-Command: cancel"});
    EXPECT_EQ(cancel.status, 200) << cancel.body;
    EXPECT_EQ(cancel.headers["x-goog-upload-status"], "cancelled");
    // 4 is the correct offset after "half", so the 404 is about the ended session and not about a
    // wrong position.
    EXPECT_EQ(Chunk(cancelled, "upload, finalize", 4, "rest").status, 404);
    EXPECT_EQ(Get(ObjectsUrl() + "/" + Encoded(player.id + "/cancelled.jpg"), {Auth(player)}).status, 404);

    // Each chunk is below 10 MiB on its own. Together they are 11 MiB, so the limit has to be
    // checked against the sum of what was received.
    const Session tooLong = StartResumable(player, name);
    EXPECT_EQ(Chunk(tooLong, "upload", 0, std::string(6 * 1024 * 1024, 'x')).status, 200);
    EXPECT_EQ(Chunk(tooLong, "upload", 6 * 1024 * 1024, std::string(5 * 1024 * 1024, 'x')).status, 413);

    struct Case {
        const char* what;
        long status;
        HttpResponse response;
    };
    // The 20000000 bytes are refused at the start, on the announced length alone, before any of
    // them is sent. The last two cases each open a valid session first, so that only the chunk
    // request is at fault.
    const std::vector<Case> cases = {
        {"another's name", 403, StartResumable(other, name).started},
        {"announced too large", 413,
         StartResumable(player, name, {"X-Goog-Upload-Header-Content-Length: 20000000"}).started},
        {"bad name", 400, StartResumable(player, player.id + "/../x").started},
        {"unknown session", 404,
         Chunk(Session{ObjectsUrl() + "?uploadType=resumable&upload_id=guess", {}}, "upload", 0, "x")},
        {"no offset", 400, Post(StartResumable(player, name).url, "x", {"X-Goog-Upload-Command: upload"})},
        {"unknown command", 400, Post(StartResumable(player, name).url, "x", {"X-Goog-Upload-Command: rewind"})},
    };
    for (const Case& c : cases) EXPECT_EQ(c.response.status, c.status) << c.what << ": " << c.response.body;

    // An abandoned session ends; the clock moves last, as it ends the tokens too.
    const Session expiring = StartResumable(player, name);
    ASSERT_EQ(Chunk(expiring, "upload", 0, "early").status, 200);
    // One second more than an hour. The offset is shared by the whole test program and is not
    // turned back, so later tests need accounts signed up after this point, as each of them makes
    // its own.
    TestServer::Get().AdvanceClock(3601);
    EXPECT_EQ(Chunk(expiring, "upload, finalize", 5, "late").status, 404);
}

TEST(StorageProtocol, ListAndDelete) {
    const Account player = SignUp(Unique("lister"));
    const Account other = SignUp(Unique("snoop"));
    const std::string root = player.id + "/";
    for (const char* leaf : {"a/1", "a/2", "b/1", "top"}) ASSERT_EQ(Media(player, root + leaf, leaf).status, 200);
    // `query` is glued to the encoded prefix, so text without a leading & makes the prefix longer.
    // The default account has an empty token, which stands for the player.
    const auto list = [&](const std::string& query, const Account& who = Account()) {
        return Get(ObjectsUrl() + "?prefix=" + Encoded(root) + query, {Auth(who.idToken.empty() ? player : who)});
    };
    const auto names = [](const Json& items) {
        std::vector<std::string> out;
        for (const Json& item : items) out.push_back(item["name"]);
        return out;
    };
    using Names = std::vector<std::string>;

    // With a delimiter, names that have a further slash after the prefix are folded into one entry
    // per folder: a/1 and a/2 become a/, b/1 becomes b/, and only "top" remains an item.
    const Json folders = Body(list("&delimiter=/"));
    EXPECT_EQ(folders["prefixes"], Json(Names{root + "a/", root + "b/"}));
    EXPECT_EQ(names(folders["items"]), Names{root + "top"});
    EXPECT_EQ(folders["items"][0]["bucket"], "test-bucket");
    EXPECT_EQ(names(Body(list(""))["items"]), (Names{root + "a/1", root + "a/2", root + "b/1", root + "top"}));

    // One entry a page, folders and names alike, in order.
    Names pages;
    std::string token;
    // Three pages are expected: a/, b/ and top. The bound of 5 ends the loop if the server never
    // stops handing out page tokens, and the comparison below then fails instead of the test
    // hanging.
    for (int page = 0; page < 5; ++page) {
        const Json answer = Body(list("&delimiter=/&maxResults=1" + (token.empty() ? "" : "&pageToken=" + token)));
        for (const Json& prefix : answer["prefixes"]) pages.push_back(prefix);
        for (const std::string& name : names(answer["items"])) pages.push_back(name);
        if (!answer.contains("nextPageToken")) break;
        token = answer["nextPageToken"];
    }
    EXPECT_EQ(pages, (Names{root + "a/", root + "b/", root + "top"}));

    const std::string one = ObjectsUrl() + "/" + Encoded(root + "a/1");
    EXPECT_EQ(Delete(one, {Auth(other)}).status, 403);
    // Strangers and anonymous callers get 403 while the object exists. Its owner gets 204 for the
    // first delete and 404 for a second one, so deleting twice is not silently accepted.
    EXPECT_EQ(Delete(one, {}).status, 403);
    EXPECT_EQ(Delete(one, {Auth(player)}).status, 204);
    EXPECT_EQ(Delete(one, {Auth(player)}).status, 404);
    EXPECT_EQ(Get(one, {Auth(player)}).status, 404);
    // This lists the prefix root + "a/", where a/2 is the only object left.
    EXPECT_EQ(names(Body(list("a/"))["items"]), Names{root + "a/2"});
    // The folder's last object gone, the folder is gone from the listing.
    EXPECT_EQ(Delete(ObjectsUrl() + "/" + Encoded(root + "b/1"), {Auth(player)}).status, 204);
    EXPECT_EQ(Body(list("&delimiter=/"))["prefixes"], Json(Names{root + "a/"}));

    struct Case {
        const char* what;
        std::string query;
        long status;
    };
    const std::vector<Case> refusals = {
        {"bad maxResults", "&maxResults=0", 400},
        {"maxResults too large", "&maxResults=5000", 400},
        {"bad page token", "&pageToken=%2A%2A", 400},
    };
    for (const Case& c : refusals) EXPECT_EQ(list(c.query).status, c.status) << c.what;
    EXPECT_EQ(list("", other).status, 403);
    const Account reviewer = SignUp(Unique("list-reviewer"));
    ASSERT_TRUE(TestServer::Get().core().SetRole(Core::Identity::Admin(), reviewer.id, "reviewer").Ok());
    // The token was issued before the role was given and still works for it, so the role is not
    // fixed at sign-in. A reviewer may list a player's objects but not delete them, as the next
    // check shows.
    EXPECT_EQ(list("", reviewer).status, 200);
    EXPECT_EQ(Delete(ObjectsUrl() + "/" + Encoded(root + "top"), {Auth(reviewer)}).status, 403);
    EXPECT_EQ(Get(ObjectsUrl() + "?prefix=" + Encoded(root)).status, 403);
}

TEST(StorageProtocol, DownloadBySignIn) {
    const Account owner = SignUp(Unique("owner"));
    const Account other = SignUp(Unique("stranger"));
    const Account reviewer = SignUp(Unique("reviewer"));
    ASSERT_TRUE(TestServer::Get().core().SetRole(Core::Identity::Admin(), reviewer.id, "reviewer").Ok());
    const std::string url = ObjectsUrl() + "/" + Encoded(owner.id + "/meal.jpg") + "?alt=media";
    ASSERT_EQ(Media(owner, owner.id + "/meal.jpg", "meal", "image/jpeg").status, 200);
    struct Case {
        const char* what;
        std::vector<std::string> headers;
        long status;
    };
    // None of these requests carries a download token, so the sign-in alone decides. Missing
    // credentials give 403, while a token that cannot be accepted gives 401.
    const std::vector<Case> cases = {
        {"owner", {Auth(owner)}, 200},
        {"a reviewer", {Auth(reviewer)}, 200},
        {"another player", {Auth(other)}, 403},
        {"anonymous", {}, 403},
        {"bad token", {"Authorization: Bearer bogus"}, 401},
    };
    for (const Case& c : cases) {
        const HttpResponse response = Get(url, c.headers);
        EXPECT_EQ(response.status, c.status) << c.what << ": " << response.body;
        if (c.status == 200) { EXPECT_EQ(response.body, "meal"); }
    }
    // The owner may read anything under the own id, so a missing object shows as 404 and not as
    // 403.
    EXPECT_EQ(Get(ObjectsUrl() + "/" + Encoded(owner.id + "/none.jpg") + "?alt=media", {Auth(owner)}).status, 404);
}

TEST(StorageProtocol, RangesOfADownload) {
    const Account owner = SignUp(Unique("ranges"));
    // Ten bytes at positions 0 to 9, each digit equal to its position, so a wrong range can be
    // read off the answer. "-3" means the last three, 10 - 3 = 7 up to 9; "-20" is cut to the
    // whole object, and "8-50" ends at 9. "10-" starts behind the last byte and "-0" asks for
    // none, so both give 416.
    const HttpResponse stored = Media(owner, owner.id + "/digits.txt", "0123456789", "text/plain");
    ASSERT_EQ(stored.status, 200) << stored.body;
    const Json metadata = Json::parse(stored.body);
    const std::string object = ObjectsUrl() + "/" + Encoded(owner.id + "/digits.txt");
    struct Case {
        std::vector<std::string> headers;
        long status;
        std::string body;          // 206 and 200: the bytes
        std::string contentRange;  // empty: none
    };
    // Several ranges, other units, bad forms and If-Range (no validator to check) get the whole.
    const std::vector<Case> cases = {
        {{}, 200, "0123456789", ""},
        {{"Range: bytes=2-5"}, 206, "2345", "bytes 2-5/10"},
        {{"Range: bytes=7-"}, 206, "789", "bytes 7-9/10"},
        {{"Range: bytes=-3"}, 206, "789", "bytes 7-9/10"},
        {{"Range: bytes=-20"}, 206, "0123456789", "bytes 0-9/10"},
        {{"Range: bytes=8-50"}, 206, "89", "bytes 8-9/10"},
        {{"Range: bytes=0-0"}, 206, "0", "bytes 0-0/10"},
        {{"Range: bytes=10-"}, 416, "", "bytes */10"},
        {{"Range: bytes=-0"}, 416, "", "bytes */10"},
        {{"Range: bytes=1-2,4-5"}, 200, "0123456789", ""},
        {{"Range: bytes=5-2"}, 200, "0123456789", ""},
        {{"Range: bytes=a-3"}, 200, "0123456789", ""},
        {{"Range: items=0-3"}, 200, "0123456789", ""},
        {{"Range: bytes=2-5", "If-Range: \"x\""}, 200, "0123456789", ""},
    };
    // The same table runs against both ways to download, by token and by sign-in, so ranges must
    // behave alike on each.
    for (const std::string& url :
         {object + "?alt=media&token=" + metadata["downloadTokens"].get<std::string>(), object + "?alt=media"}) {
        for (const Case& c : cases) {
            std::vector<std::string> headers = c.headers;
            headers.push_back(Auth(owner));
            // Not const, because operator[] on the headers below adds a missing one as an empty
            // string. That is how an empty `contentRange` checks that the header is absent.
            HttpResponse response = Get(url, headers);
            const std::string what = url + " " + (c.headers.empty() ? "" : c.headers[0]);
            EXPECT_EQ(response.status, c.status) << what << ": " << response.body;
            if (c.status != 416) {
                EXPECT_EQ(response.body, c.body) << what;
                EXPECT_EQ(response.headers["accept-ranges"], "bytes") << what;
                EXPECT_EQ(response.headers["content-type"], "text/plain") << what;
            }
            EXPECT_EQ(response.headers["content-range"], c.contentRange) << what;
        }
    }
    // Storing an empty object is allowed. Position 0 is already behind its end, so even the range
    // from the first byte on cannot be satisfied.
    ASSERT_EQ(Media(owner, owner.id + "/empty.txt", "", "text/plain").status, 200);
    EXPECT_EQ(
        Get(ObjectsUrl() + "/" + Encoded(owner.id + "/empty.txt") + "?alt=media", {Auth(owner), "Range: bytes=0-"})
            .status,
        416)
        << "an empty object has no byte to serve";
}

}  // namespace
