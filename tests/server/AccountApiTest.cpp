#include "ServerFixture.h"

#include <regex>

namespace {

// The counter is shared by all names, so Unique("main") followed by Unique("taken") gives main1@
// and then taken2@. The domain differs from the ones in the admin and database tests, which keeps
// their equal counters from producing equal addresses.
std::string Unique(const std::string& name) {
    static int counter = 0;
    return name + std::to_string(++counter) + "@accounts.example.com";
}

// Returns the raw response without asserting anything, because many callers expect the sign-in to
// fail.
HttpResponse SignInWithPassword(const std::string& email, const std::string& password) {
    return Post(AccountsUrl("signInWithPassword"),
                Json{{"email", email}, {"password", password}, {"returnSecureToken", true}}.dump());
}

HttpResponse Lookup(const std::string& idToken) {
    return Post(AccountsUrl("lookup"), Json{{"idToken", idToken}}.dump());
}

TEST(AccountApi, SignUpSignInAndRefresh) {
    const std::string email = Unique("main");
    const Account created = SignUp(email);
    ASSERT_FALSE(created.id.empty());

    const HttpResponse signedIn = SignInWithPassword(email, "secret-123");
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    const Json session = Body(signedIn);
    EXPECT_EQ(session["localId"], created.id);
    EXPECT_EQ(session["email"], email);
    EXPECT_EQ(session["registered"], true);
    EXPECT_EQ(session["expiresIn"], "3600");
    EXPECT_EQ(Body(Lookup(session["idToken"]))["users"][0]["localId"], created.id);

    // The token endpoint takes a form, as the hosted one does.
    const HttpResponse refreshed =
        Post(TestServer::Get().Base() + "/v1/token?key=test",
             "grant_type=refresh_token&refresh_token=" + session["refreshToken"].get<std::string>(),
             {"Content-Type: application/x-www-form-urlencoded"});
    ASSERT_EQ(refreshed.status, 200) << refreshed.body;
    const Json renewed = Body(refreshed);
    EXPECT_EQ(renewed["user_id"], created.id);
    EXPECT_EQ(renewed["token_type"], "Bearer");
    EXPECT_EQ(Lookup(renewed["id_token"]).status, 200);
    EXPECT_EQ(renewed["refresh_token"], session["refreshToken"]) << "the refresh token stays";
    EXPECT_EQ(Lookup(session["idToken"]).status, 200) << "the first id token lives on";
}

TEST(AccountApi, ErrorsHaveTheDocumentedNames) {
    const std::string taken = Unique("taken");
    const Account account = SignUp(taken);
    const Account other = SignUp(Unique("other"));
    const std::string token = TestServer::Get().Base() + "/v1/token";
    struct Case {
        const char* what;
        std::string url;
        std::string body;
        std::string error;  // the start of the message
    };
    const std::vector<Case> cases = {
        {"e-mail taken", AccountsUrl("signUp"), Json{{"email", taken}, {"password", "another-1"}}.dump(),
         "EMAIL_EXISTS"},
        {"e-mail taken, other case", AccountsUrl("signUp"),
         Json{{"email", " TAKEN" + taken.substr(5)}, {"password", "another-1"}}.dump(), "EMAIL_EXISTS"},
        {"short password", AccountsUrl("signUp"), Json{{"email", Unique("weak")}, {"password", "12345"}}.dump(),
         "WEAK_PASSWORD"},
        {"not an e-mail", AccountsUrl("signUp"), Json{{"email", "nobody"}, {"password", "secret-123"}}.dump(),
         "INVALID_EMAIL"},
        {"no password", AccountsUrl("signUp"), Json{{"email", Unique("nopw")}}.dump(), "MISSING_PASSWORD"},
        {"no e-mail", AccountsUrl("signInWithPassword"), Json{{"password", "x"}}.dump(), "MISSING_EMAIL"},
        {"wrong password", AccountsUrl("signInWithPassword"), Json{{"email", taken}, {"password", "wrong-one"}}.dump(),
         "INVALID_LOGIN_CREDENTIALS"},
        {"unknown e-mail", AccountsUrl("signInWithPassword"),
         Json{{"email", Unique("ghost")}, {"password", "secret-123"}}.dump(), "INVALID_LOGIN_CREDENTIALS"},
        {"used refresh token", token, Json{{"grant_type", "refresh_token"}, {"refresh_token", "nope"}}.dump(),
         "TOKEN_EXPIRED"},
        {"other grant", token, Json{{"grant_type", "password"}}.dump(), "INVALID_GRANT_TYPE"},
        {"no refresh token", token, Json{{"grant_type", "refresh_token"}}.dump(), "MISSING_REFRESH_TOKEN"},
        {"unknown id token", AccountsUrl("lookup"), Json{{"idToken", "nope"}}.dump(), "INVALID_ID_TOKEN"},
        {"no id token", AccountsUrl("sendOobCode"), Json{{"requestType", "VERIFY_EMAIL"}}.dump(), "MISSING_ID_TOKEN"},
        {"other mail", AccountsUrl("sendOobCode"),
         Json{{"requestType", "EMAIL_SIGNIN"}, {"idToken", account.idToken}}.dump(), "INVALID_REQ_TYPE"},
        {"unknown code", AccountsUrl("update"), Json{{"oobCode", "nope"}}.dump(), "INVALID_OOB_CODE"},
        {"attach an e-mail taken", AccountsUrl("update"),
         Json{
             {"idToken", other.idToken}, {"email", taken}, {"password", "another-1"}, {"currentPassword", "secret-123"}}
             .dump(),
         "EMAIL_EXISTS"},
        {"attach without the password now", AccountsUrl("update"),
         Json{{"idToken", account.idToken}, {"email", Unique("free")}, {"password", "another-1"}}.dump(),
         "MISSING_PASSWORD"},
        {"attach with a wrong password now", AccountsUrl("update"),
         Json{{"idToken", account.idToken},
              {"email", Unique("free")},
              {"password", "another-1"},
              {"currentPassword", "wrong-one"}}
             .dump(),
         "INVALID_LOGIN_CREDENTIALS"},
        {"attach an unknown token", AccountsUrl("update"),
         Json{{"idToken", "nope"},
              {"email", Unique("free")},
              {"password", "another-1"},
              {"currentPassword", "secret-123"}}
             .dump(),
         "INVALID_ID_TOKEN"},
        {"attach a weak password", AccountsUrl("update"),
         Json{{"idToken", account.idToken},
              {"email", Unique("free")},
              {"password", "123"},
              {"currentPassword", "secret-123"}}
             .dump(),
         "WEAK_PASSWORD"},
        {"not JSON", AccountsUrl("signUp"), "{email", "INVALID_JSON"},
    };
    for (const Case& c : cases) {
        const HttpResponse response = Post(c.url, c.body);
        EXPECT_EQ(response.status, 400) << c.what << ": " << response.body;
        EXPECT_TRUE(AccountError(response).starts_with(c.error)) << c.what << ": " << response.body;
        EXPECT_EQ(Body(response)["error"]["code"], 400) << c.what;
    }
    EXPECT_EQ(Post(AccountsUrl("deleteEverything"), "{}").status, 404);
    EXPECT_EQ(SignInWithPassword(taken, "secret-123").status, 200) << "the failures changed nothing";
}

// Guessing is slowed, and said so; the account's owner is let in again once the wait is over,
// and at once from a device holding one of the account's refresh tokens.
TEST(AccountApi, RepeatedWrongPasswordsAreSlowedWithTheirOwnName) {
    const std::string email = Unique("guessed");
    const Account owner = SignUp(email);
    for (int guess = 0; guess < 5; ++guess) {
        EXPECT_EQ(AccountError(SignInWithPassword(email, "wrong-guess")), "INVALID_LOGIN_CREDENTIALS") << guess;
    }
    const HttpResponse slowed = SignInWithPassword(email, "secret-123");
    EXPECT_EQ(slowed.status, 400);
    EXPECT_EQ(AccountError(slowed).rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0), 0u) << slowed.body;
    const Json fromOwnersDevice = {{"email", email}, {"password", "secret-123"}, {"refreshToken", owner.refreshToken}};
    EXPECT_EQ(Post(AccountsUrl("signInWithPassword"), fromOwnersDevice.dump()).status, 200);
    TestServer::Get().AdvanceClock(61);
    EXPECT_EQ(SignInWithPassword(email, "secret-123").status, 200);
}

// A guest keeps its village: the same account signs in with the e-mail it attached.
TEST(AccountApi, AnAttachedEmailSignsInToTheSameAccount) {
    const Account guest = SignUp(Unique("guest"));
    const std::string email = Unique("kept");
    const HttpResponse attached = Post(
        AccountsUrl("update"),
        Json{{"idToken", guest.idToken}, {"email", email}, {"password", "kept-pass"}, {"currentPassword", "secret-123"}}
            .dump());
    ASSERT_EQ(attached.status, 200) << attached.body;
    EXPECT_EQ(Body(attached)["localId"], guest.id);
    EXPECT_EQ(Body(attached)["email"], email);
    EXPECT_EQ(Body(Lookup(guest.idToken))["users"][0]["email"], email) << "the session goes on";
    const HttpResponse signedIn = SignInWithPassword(email, "kept-pass");
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    EXPECT_EQ(Body(signedIn)["localId"], guest.id);
    EXPECT_EQ(AccountError(SignInWithPassword(guest.email, "secret-123")), "INVALID_LOGIN_CREDENTIALS");
}

TEST(AccountApi, ExpiredTokenIsNamedSo) {
    const Account account = SignUp(Unique("late"));
    // One second more than the 3600 seconds a token lasts.
    TestServer::Get().AdvanceClock(3601);
    EXPECT_EQ(AccountError(Lookup(account.idToken)), "TOKEN_EXPIRED");
    // The database endpoint refuses the same token in its own format: "error" is plain text there,
    // while the account endpoints send an object with a code and a message.
    EXPECT_EQ(Body(Get(DbUrl("PlayerData/" + account.id, account.idToken)))["error"], "Auth token is expired");
}

TEST(AccountApi, SocialSignInThroughTheVerifier) {
    const std::string accessToken = TestServer::Get().social().Issue(
        "facebook", Core::SocialProfile{"fb-1", Unique("social"), "Sam", "https://example.com/sam.png"});
    const std::string body = Json{
        {"postBody", "access_token=" + accessToken + "&providerId=facebook.com"},
        {"requestUri", "http://localhost"},
        {"returnSecureToken",
         true}}.dump();
    const HttpResponse first = Post(AccountsUrl("signInWithIdp"), body);
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(Body(first)["displayName"], "Sam");
    EXPECT_EQ(Body(first)["providerId"], "facebook.com");
    const HttpResponse again = Post(AccountsUrl("signInWithIdp"), body);
    EXPECT_EQ(Body(again)["localId"], Body(first)["localId"]) << "the same person gets the same account";

    Core::DevSocialVerifier stranger("another key");
    const std::string forged = stranger.Issue("facebook", Core::SocialProfile{"fb-1", "", "Sam", ""});
    const HttpResponse refused = Post(AccountsUrl("signInWithIdp"),
                                      Json{{"postBody", "access_token=" + forged + "&providerId=facebook.com"}}.dump());
    EXPECT_EQ(AccountError(refused), "INVALID_IDP_RESPONSE");
    EXPECT_EQ(AccountError(Post(AccountsUrl("signInWithIdp"), Json{{"postBody", "access_token=x"}}.dump())),
              "MISSING_PROVIDER_ID");
}

TEST(AccountApi, EmailVerificationGoesThroughTheOutbox) {
    const std::string email = Unique("verify");
    const Account account = SignUp(email);
    EXPECT_EQ(Body(Lookup(account.idToken))["users"][0]["emailVerified"], false);

    const HttpResponse sent =
        Post(AccountsUrl("sendOobCode"), Json{{"requestType", "VERIFY_EMAIL"}, {"idToken", account.idToken}}.dump());
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(Body(sent)["email"], email);

    Core::Result<std::vector<Core::Mail>> outbox = TestServer::Get().core().Outbox(Core::Identity::Admin());
    ASSERT_TRUE(outbox.Ok());
    ASSERT_FALSE(outbox.value.empty());
    // The outbox is shared, so the newest mail is taken straight after sending; the check of its
    // recipient catches a mix-up.
    const Core::Mail& mail = outbox.value.back();
    EXPECT_EQ(mail.to, email);
    std::smatch link;
    // link[0] is the whole address to open and link[2] is the code alone. The code runs to the
    // next whitespace, so the mail must not put punctuation right behind it.
    ASSERT_TRUE(std::regex_search(mail.body, link, std::regex("(http://\\S+/emailVerification\\?oobCode=)(\\S+)")))
        << mail.body;

    const HttpResponse page = Get(link[0].str());
    EXPECT_EQ(page.status, 200) << page.body;
    EXPECT_NE(page.body.find("verified"), std::string::npos);
    EXPECT_EQ(Body(Lookup(account.idToken))["users"][0]["emailVerified"], true);
    EXPECT_EQ(Get(link[0].str()).status, 400) << "a code works once";
    // The page and the update endpoint share the code, so using it through the page has spent it
    // for both.
    EXPECT_EQ(AccountError(Post(AccountsUrl("update"), Json{{"oobCode", link[2].str()}}.dump())), "INVALID_OOB_CODE");
}

}  // namespace
