// Guest accounts, long-lived refresh tokens, profile and password changes, password reset
// and account deletion through the identity endpoints.
#include "ServerFixture.h"

#include <functional>
#include <regex>

namespace {

// One counter serves all names and is not reset between tests, so two calls in a run cannot give
// the same address: "linked" may become linked4 and the next "again" again5. That matters because
// the tests share one server and its accounts.
std::string Unique(const std::string& name) {
    static int counter = 0;
    return name + std::to_string(++counter) + "@identity.example.com";
}

// Hands back the answer unchecked, so tests can use it for refusals as well as successes.
HttpResponse Call(const std::string& action, const Json& body) { return Post(AccountsUrl(action), body.dump()); }

// Besides reading the profile, this is how the tests ask whether an id token still works: 200 if
// it does, otherwise an error naming the reason.
HttpResponse Lookup(const std::string& idToken) { return Call("lookup", {{"idToken", idToken}}); }

// Goes to the token endpoint, not to an accounts action, and its answer spells the fields
// "id_token" and "refresh_token", where the accounts answers have "idToken" and "refreshToken".
HttpResponse Refresh(const std::string& refreshToken) {
    return Post(TestServer::Get().Base() + "/v1/token?key=test",
                Json{{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}}.dump());
}

// Opens a further session for the account. Accounts made by SignUp have the password "secret-123",
// which the tests below pass here.
HttpResponse SignIn(const std::string& email, const std::string& password) {
    return Call("signInWithPassword", {{"email", email}, {"password", password}});
}

// A sign-up with neither e-mail nor password makes a guest. Missing fields become empty strings,
// so a failed sign-up shows as an empty id. The check is an EXPECT because ASSERT cannot be used
// in a function that returns a value.
Account Guest() {
    const HttpResponse response = Call("signUp", {{"returnSecureToken", true}});
    EXPECT_EQ(response.status, 200) << response.body;
    const Json body = Body(response);
    return Account{body.value("localId", ""), body.value("idToken", ""), body.value("refreshToken", ""), ""};
}

// The code of the last reset mail sent to the address.
std::string ResetCodeFor(const std::string& email) {
    // Read straight from the core as admin, since the mail is not handed out by the endpoint that
    // sends it.
    Core::Result<std::vector<Core::Mail>> outbox = TestServer::Get().core().Outbox(Core::Identity::Admin());
    EXPECT_TRUE(outbox.Ok());
    // Walked from the newest mail back, so that after a second request the code from the first is
    // not returned.
    for (auto mail = outbox.value.rbegin(); mail != outbox.value.rend(); ++mail) {
        std::smatch code;
        // The code is the run of non-blank characters on the line after "valid for an hour:".
        // Changing the wording of the mail means changing this pattern.
        if (mail->to == email && std::regex_search(mail->body, code, std::regex("valid for an hour:\\n(\\S+)"))) {
            return code[1].str();
        }
    }
    // Empty means no reset mail went to the address, which the reset test relies on for an unknown
    // one.
    return "";
}

TEST(IdentityApi, AGuestBecomesAnEmailAccountKeepingItsIdAndData) {
    const Account guest = Guest();
    ASSERT_FALSE(guest.id.empty());
    ASSERT_FALSE(guest.refreshToken.empty());
    // The state before linking: an empty e-mail, no provider and no password time. The checks
    // after the update are read against this.
    const Json before = Body(Lookup(guest.idToken))["users"][0];
    EXPECT_EQ(before["email"], "");
    EXPECT_EQ(before["providerUserInfo"], Json::array());
    EXPECT_FALSE(before.contains("passwordUpdatedAt"));
    WriteRecord(guest, {{"coins", 7}});

    const std::string email = Unique("linked");
    // A guest has no password yet, so no currentPassword is asked for. E-mail and password must
    // come together: the error cases below show either one alone refused.
    const HttpResponse linked =
        Call("update", {{"idToken", guest.idToken}, {"email", email}, {"password", "linked-pw"}});
    ASSERT_EQ(linked.status, 200) << linked.body;
    EXPECT_EQ(Body(linked)["localId"], guest.id);
    EXPECT_EQ(Body(linked)["email"], email);

    // A fresh sign-in shows that the password was really stored, and its token then reads the
    // record the guest wrote. The record is found because its path holds the id, which must not
    // change.
    const HttpResponse signedIn = SignIn(email, "linked-pw");
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    EXPECT_EQ(Body(signedIn)["localId"], guest.id);
    const HttpResponse record = Get(DbUrl("PlayerData/" + guest.id, Body(signedIn)["idToken"]));
    EXPECT_EQ(Body(record)["coins"], 7) << record.body;
    // The guest's old id token still works here: linking keeps the session, unlike a later
    // password change.
    EXPECT_EQ(Body(Lookup(guest.idToken))["users"][0]["providerUserInfo"][0]["providerId"], "password");
    // Now a password account, its next change needs the password.
    EXPECT_EQ(AccountError(
                  Call("update", {{"idToken", guest.idToken}, {"email", Unique("again")}, {"password", "other-pw"}})),
              "MISSING_PASSWORD : currentPassword, the account's password now");
}

// Two tabs or the console and the game share a refresh token: none signs the other out.
TEST(IdentityApi, ARefreshTokenStaysUsableAndEachIdTokenLivesItsOwnLife) {
    const Account account = SignUp(Unique("tabs"));
    // The same refresh token is used twice in a row, so it must not be used up or replaced by the
    // first call.
    const HttpResponse first = Refresh(account.refreshToken);
    const HttpResponse second = Refresh(account.refreshToken);
    ASSERT_EQ(first.status, 200) << first.body;
    ASSERT_EQ(second.status, 200) << second.body;
    EXPECT_EQ(Body(second)["refresh_token"], account.refreshToken);
    const std::string firstToken = Body(first)["id_token"];
    // The token from the sign-up and both renewed ones must work side by side: a renewal does not
    // cancel earlier id tokens.
    for (const std::string& token : {account.idToken, firstToken, Body(second)["id_token"].get<std::string>()}) {
        EXPECT_EQ(Lookup(token).status, 200) << token;
    }

    // Half an hour passes before the next renewal and a second more than that after it. The first
    // tokens are then 3601 seconds old and past their hour, while `later` is only 1801 seconds
    // old.
    TestServer::Get().AdvanceClock(1800);
    const std::string later = Body(Refresh(account.refreshToken))["id_token"];
    TestServer::Get().AdvanceClock(1801);
    EXPECT_EQ(AccountError(Lookup(firstToken)), "TOKEN_EXPIRED");
    EXPECT_EQ(Lookup(later).status, 200) << "issued later, it expires later";

    // Signing out ends the session: its refresh token and every id token it gave.
    ASSERT_EQ(Call("signOut", {{"idToken", later}}).status, 200);
    // The two kinds of token report the end differently: the refresh token as expired, the id
    // token as invalid, although by its age it would still be good.
    EXPECT_EQ(AccountError(Refresh(account.refreshToken)), "TOKEN_EXPIRED");
    EXPECT_EQ(AccountError(Lookup(later)), "INVALID_ID_TOKEN");
}

TEST(IdentityApi, APasswordChangeEndsTheOtherSessionsAndHandsBackANewOne) {
    const Account account = SignUp(Unique("newpw"));
    // A second session on the same account, standing for another device that did not make the
    // change.
    const Json other = Body(SignIn(account.email, "secret-123"));
    const HttpResponse changed =
        Call("update", {{"idToken", account.idToken}, {"password", "brand-new"}, {"currentPassword", "secret-123"}});
    ASSERT_EQ(changed.status, 200) << changed.body;
    // The session that made the change ends as well, so the reply has to bring a new pair of
    // tokens or the caller would be signed out by its own request.
    const Json reply = Body(changed);
    ASSERT_TRUE(reply.contains("idToken"));
    EXPECT_EQ(Lookup(reply["idToken"]).status, 200);
    EXPECT_EQ(Refresh(reply["refreshToken"]).status, 200);
    // Both the caller's old token and the other session's must fail.
    for (const std::string& token : {account.idToken, other["idToken"].get<std::string>()}) {
        EXPECT_EQ(AccountError(Lookup(token)), "INVALID_ID_TOKEN");
    }
    EXPECT_EQ(AccountError(Refresh(other["refreshToken"])), "TOKEN_EXPIRED");
    EXPECT_EQ(SignIn(account.email, "brand-new").status, 200);
    EXPECT_EQ(AccountError(SignIn(account.email, "secret-123")), "INVALID_LOGIN_CREDENTIALS");
    const Json user = Body(Lookup(reply["idToken"]))["users"][0];
    // The password time is a number in milliseconds, validSince a string in seconds. Both are
    // compared with the present time exactly, so the test clock must not be advanced between the
    // change and these lines.
    EXPECT_EQ(user["passwordUpdatedAt"], TestServer::Now() * 1000);
    EXPECT_EQ(user["validSince"], std::to_string(TestServer::Now()));
}

TEST(IdentityApi, ProfileChangesAndTheLookupFields) {
    const Account account = SignUp(Unique("profile"));
    const HttpResponse named = Call(
        "update", {{"idToken", account.idToken}, {"displayName", "Robin"}, {"photoUrl", "https://example.com/r.png"}});
    ASSERT_EQ(named.status, 200) << named.body;
    EXPECT_EQ(Body(named)["displayName"], "Robin");
    Json user = Body(Lookup(account.idToken))["users"][0];
    for (const char* field : {"localId", "email", "emailVerified", "displayName", "photoUrl", "passwordUpdatedAt",
                              "validSince", "lastLoginAt", "createdAt", "providerUserInfo"}) {
        EXPECT_TRUE(user.contains(field)) << field;
    }
    EXPECT_EQ(user["displayName"], "Robin");
    EXPECT_EQ(user["photoUrl"], "https://example.com/r.png");
    EXPECT_EQ(user["providerUserInfo"][0]["email"], account.email);
    // Thirteen digits are milliseconds for present-day times, as in 1700000000000; seconds would
    // have ten.
    EXPECT_EQ(user["createdAt"].get<std::string>().size(), 13u) << "milliseconds";
    // One field is a number and the other a string, hence the conversion. For an account made with
    // its password the two times are equal.
    EXPECT_EQ(std::to_string(user["passwordUpdatedAt"].get<int64_t>()), user["createdAt"])
        << "the password it was made with";

    // Deleting one attribute leaves the other alone, and the deleted one comes back as an empty
    // string rather than going missing.
    ASSERT_EQ(Call("update", {{"idToken", account.idToken}, {"deleteAttribute", {"PHOTO_URL"}}}).status, 200);
    user = Body(Lookup(account.idToken))["users"][0];
    EXPECT_EQ(user["photoUrl"], "");
    EXPECT_EQ(user["displayName"], "Robin");
    EXPECT_EQ(Lookup(account.idToken).status, 200) << "a profile change keeps the session";
}

TEST(IdentityApi, APasswordResetGoesThroughTheOutboxOnce) {
    const Account account = SignUp(Unique("forgot"));
    const HttpResponse sent = Call("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", account.email}});
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(Body(sent)["email"], account.email);
    const std::string code = ResetCodeFor(account.email);
    ASSERT_FALSE(code.empty());

    // Without a new password the call only tells whom the code belongs to. It must not use the
    // code up, since the next call needs it.
    const HttpResponse looked = Call("resetPassword", {{"oobCode", code}});
    ASSERT_EQ(looked.status, 200) << looked.body;
    EXPECT_EQ(Body(looked)["email"], account.email);
    EXPECT_EQ(Body(looked)["requestType"], "PASSWORD_RESET");

    const HttpResponse reset = Call("resetPassword", {{"oobCode", code}, {"newPassword", "from-the-mail"}});
    ASSERT_EQ(reset.status, 200) << reset.body;
    EXPECT_EQ(SignIn(account.email, "from-the-mail").status, 200);
    // A reset ends the sessions opened before it, just as a password change does.
    EXPECT_EQ(AccountError(Lookup(account.idToken)), "INVALID_ID_TOKEN") << "the old sessions ended";
    // Setting the password used the code up, so a second try fails though the hour is not over.
    EXPECT_EQ(AccountError(Call("resetPassword", {{"oobCode", code}, {"newPassword", "once-more"}})),
              "INVALID_OOB_CODE");

    ASSERT_EQ(Call("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", account.email}}).status, 200);
    const std::string late = ResetCodeFor(account.email);
    // One second past the hour. The code was not used before, so only its age can be the reason
    // for the refusal.
    TestServer::Get().AdvanceClock(3601);
    EXPECT_EQ(AccountError(Call("resetPassword", {{"oobCode", late}})), "INVALID_OOB_CODE") << "an hour at most";
    // Neither the used code nor the expired one may appear in the log, as whoever reads a live
    // code there could set the password. An empty `late` would be found in each line and fail here
    // too.
    for (const std::string& line : TestServer::Get().LogLines()) {
        EXPECT_EQ(line.find(code), std::string::npos) << line;
        EXPECT_EQ(line.find(late), std::string::npos) << line;
    }

    // An unknown address gets the same answer and no mail.
    const std::string stranger = Unique("stranger");
    EXPECT_EQ(Call("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", stranger}}).status, 200);
    // The status alone would look like success, so the outbox is searched to show that nothing was
    // sent.
    EXPECT_EQ(ResetCodeFor(stranger), "");
}

TEST(IdentityApi, DeletingAnAccountTakesItsPlayerRecordsUnlessTheOperatorKeepsThem) {
    struct Case {
        const char* what;
        bool keep;
    };
    for (const Case& c : {Case{"deleted with the account", false}, Case{"kept by the operator", true}}) {
        // Each case runs a second server over the shared core, differing from the usual options
        // only in keepDeletedPlayers. Accounts and records live in the core, so what one server
        // deletes is gone for the other.
        Server::ServerOptions options = TestServer::Options();
        options.keepDeletedPlayers = c.keep;
        Core::Result<std::unique_ptr<Server::Server>> server = Server::Server::Listen(options);
        ASSERT_TRUE(server.Ok()) << server.error;
        ASSERT_TRUE(server.value->Run(TestServer::Get().core()).Ok());

        Core::BackendCore& core = TestServer::Get().core();
        const Account player = SignUp(Unique("leaving"));
        const Account other = SignUp(Unique("staying"));
        const Core::Identity admin = Core::Identity::Admin();
        // Three records have the id as their whole key; the activity has the id followed by
        // digits. The deletion has to find both forms.
        const std::vector<std::string> own = {"PlayerData/" + player.id, "PlayerQuestData/" + player.id,
                                              "PlayerDeviceToken/" + player.id,
                                              "Activities/" + player.id + "1700000000"};
        for (const std::string& path : own) ASSERT_TRUE(core.Set(admin, path, R"({"a": 1})").Ok()) << path;
        // Has the same shape and the same digits as the player's own activity, so only the id
        // tells them apart.
        const std::string othersMark = "Activities/" + other.id + "1700000000";
        ASSERT_TRUE(core.Set(admin, othersMark, R"({"a": 1})").Ok());
        // The file name starts with the player's id, which makes it one of the files that go or
        // stay with the account.
        ASSERT_TRUE(core.Upload(Core::Identity::User(player.id), player.id + "1.jpg", "jpeg").Ok());

        // Sent to the second server's own address, because the option under test belongs to that
        // server. The lookups after it go through the helpers.
        const HttpResponse deleted =
            Post(server.value->BaseUrl() + "/v1/accounts:delete", Json{{"idToken", player.idToken}}.dump());
        ASSERT_EQ(deleted.status, 200) << c.what << ": " << deleted.body;
        // The account and its sessions end in both cases: the option covers only the records and
        // files.
        EXPECT_EQ(AccountError(Lookup(player.idToken)), "INVALID_ID_TOKEN") << c.what;
        EXPECT_EQ(AccountError(Refresh(player.refreshToken)), "TOKEN_EXPIRED") << c.what;
        EXPECT_EQ(AccountError(SignIn(player.email, "secret-123")), "INVALID_LOGIN_CREDENTIALS") << c.what;
        for (const std::string& path : own) {
            // A failed read and a missing record are different things here: the read must succeed,
            // and the optional inside tells whether the record exists.
            Core::Result<std::optional<std::string>> value = core.Get(admin, path);
            ASSERT_TRUE(value.Ok()) << value.error;
            EXPECT_EQ(value.value.has_value(), c.keep) << c.what << ": " << path;
        }
        EXPECT_TRUE(core.Get(admin, othersMark).value.has_value()) << c.what << ": another player's mark stays";
        EXPECT_EQ(core.DownloadAddress(admin, player.id + "1.jpg").Ok(), c.keep) << c.what;
        // Signing up again with the same address fails if the deleted account still holds it.
        EXPECT_EQ(SignUp(player.email).id.empty(), false) << c.what << ": the address is free again";
        server.value->Stop();
    }
}

// However the session ends, a stream opened with its first id token ends too.
TEST(IdentityApi, StreamsEndWithTheirSession) {
    struct Case {
        const char* what;
        // Ends the session of the account it is given and returns the answer, so the loop can
        // check that the ending itself worked.
        std::function<HttpResponse(const Account&)> end;
    };
    const std::vector<Case> cases = {
        {"sign-out with a renewed id token",
         [](const Account& a) {
             // Signs out with a renewed token, not the one the stream was opened with. A stream
             // tied to its own token instead of the session would miss this.
             return Call("signOut", {{"idToken", Body(Refresh(a.refreshToken))["id_token"]}});
         }},
        {"a new password",
         [](const Account& a) {
             return Call("update",
                         {{"idToken", a.idToken}, {"password", "changed-pw"}, {"currentPassword", "secret-123"}});
         }},
        {"the account deleted",
         [](const Account& a) {
             return Call("delete", {{"idToken", a.idToken}});
         }},
    };
    for (const Case& c : cases) {
        const Account player = SignUp(Unique("streaming"));
        EventStreamReader stream(DbUrl("PlayerData/" + player.id, player.idToken));
        // Waiting for the first event makes sure the stream is open and accepted before the
        // session ends. Otherwise the ending could come first and the stream would simply be
        // refused.
        ASSERT_TRUE(stream.NextNamed("put")) << c.what;
        const HttpResponse ended = c.end(player);
        ASSERT_EQ(ended.status, 200) << c.what << ": " << ended.body;
        // The stream has one second to say so, far less than an id token's hour, so waiting for
        // the token to expire would not pass.
        EXPECT_TRUE(stream.NextNamed("auth_revoked", std::chrono::milliseconds(1000))) << c.what;
    }
}

TEST(IdentityApi, ASignUpMayNameTheAccount) {
    struct Case {
        const char* what;
        Json body;
        std::string displayName, photoUrl;
    };
    // The last case leaves the profile out: its fields must come back as empty strings, not be
    // absent.
    const std::vector<Case> cases = {
        {"e-mail account",
         {{"email", Unique("named")}, {"password", "secret-123"}, {"displayName", "Robin"}},
         "Robin",
         ""},
        {"guest",
         {{"displayName", "Guest Robin"}, {"photoUrl", "https://example.com/g.png"}},
         "Guest Robin",
         "https://example.com/g.png"},
        {"no profile", {{"email", Unique("plain")}, {"password", "secret-123"}}, "", ""},
    };
    for (const Case& c : cases) {
        const HttpResponse made = Call("signUp", c.body);
        ASSERT_EQ(made.status, 200) << c.what << ": " << made.body;
        EXPECT_EQ(Body(made)["displayName"], c.displayName) << c.what;
        // Looked up again with the new token, to show that the names were stored and not merely
        // echoed in the sign-up answer.
        const Json user = Body(Lookup(Body(made)["idToken"]))["users"][0];
        EXPECT_EQ(user["displayName"], c.displayName) << c.what;
        EXPECT_EQ(user["photoUrl"], c.photoUrl) << c.what;
    }
    // Address and password are fine here; only the 300-character name is at fault.
    const std::string refused = Unique("too-long");
    EXPECT_TRUE(
        AccountError(
            Call("signUp", {{"email", refused}, {"password", "secret-123"}, {"displayName", std::string(300, 'n')}}))
            .starts_with("INVALID_ARGUMENT"));
    // The password is the one from the refused sign-up, so this error can only mean that the
    // account does not exist.
    EXPECT_TRUE(AccountError(SignIn(refused, "secret-123")).starts_with("INVALID_LOGIN_CREDENTIALS"))
        << "a refused sign-up makes no account";
}

TEST(IdentityApi, ErrorsHaveTheDocumentedNames) {
    // One account with a password and one guest without: the same update action asks them for
    // different things, so the cases need both.
    const Account account = SignUp(Unique("errors"));
    const Account guest = Guest();
    struct Case {
        const char* what;
        const char* action;
        Json body;
        // Compared as a prefix, since details may follow the name, as in "MISSING_PASSWORD :
        // currentPassword, the account's password now".
        std::string error;  // the start of the message
    };
    // Some cases have two things wrong and so fix the order of the checks: a weak password sent
    // with an unknown reset code is reported as WEAK_PASSWORD, so the password is looked at before
    // the code.
    const std::vector<Case> cases = {
        {"delete without a token", "delete", Json::object(), "MISSING_ID_TOKEN"},
        {"delete with an unknown token", "delete", {{"idToken", "nope"}}, "INVALID_ID_TOKEN"},
        {"reset without a code", "resetPassword", {{"newPassword", "fresh-one"}}, "MISSING_OOB_CODE"},
        {"reset with an unknown code",
         "resetPassword",
         {{"oobCode", "nope"}, {"newPassword", "fresh-one"}},
         "INVALID_OOB_CODE"},
        {"reset to a weak password", "resetPassword", {{"oobCode", "nope"}, {"newPassword", "123"}}, "WEAK_PASSWORD"},
        {"reset mail without an e-mail", "sendOobCode", {{"requestType", "PASSWORD_RESET"}}, "MISSING_EMAIL"},
        {"reset mail to no address",
         "sendOobCode",
         {{"requestType", "PASSWORD_RESET"}, {"email", "nobody"}},
         "INVALID_EMAIL"},
        {"sign-up with an e-mail alone", "signUp", {{"email", Unique("half")}}, "MISSING_PASSWORD"},
        {"guest password without an e-mail",
         "update",
         {{"idToken", guest.idToken}, {"password", "guest-pw"}},
         "MISSING_EMAIL"},
        {"guest takes an e-mail taken",
         "update",
         {{"idToken", guest.idToken}, {"email", account.email}, {"password", "guest-pw"}},
         "EMAIL_EXISTS"},
        {"an e-mail without a password",
         "update",
         {{"idToken", guest.idToken}, {"email", Unique("nopw")}},
         "MISSING_PASSWORD"},
        {"new password without the one now",
         "update",
         {{"idToken", account.idToken}, {"password", "fresh-one"}},
         "MISSING_PASSWORD"},
        {"new password with a wrong one now",
         "update",
         {{"idToken", account.idToken}, {"password", "fresh-one"}, {"currentPassword", "wrong-one"}},
         "INVALID_LOGIN_CREDENTIALS"},
        {"new weak password",
         "update",
         {{"idToken", account.idToken}, {"password", "123"}, {"currentPassword", "secret-123"}},
         "WEAK_PASSWORD"},
        {"a display name too long",
         "update",
         {{"idToken", account.idToken}, {"displayName", std::string(300, 'n')}},
         "INVALID_ARGUMENT"},
    };
    for (const Case& c : cases) {
        const HttpResponse response = Call(c.action, c.body);
        // The status is 400 even for a bad token or a wrong password, so a client can tell these
        // failures apart only by the name in the message.
        EXPECT_EQ(response.status, 400) << c.what << ": " << response.body;
        EXPECT_TRUE(AccountError(response).starts_with(c.error)) << c.what << ": " << response.body;
    }
    // A form body may carry bytes that are not text.
    const HttpResponse notText = Post(AccountsUrl("update"), "idToken=" + account.idToken + "&displayName=%FF%FE",
                                      {"Content-Type: application/x-www-form-urlencoded"});
    // The two bytes arrive percent-encoded and decode to something that is not UTF-8. They must be
    // refused as a bad argument before they reach the stored profile.
    EXPECT_EQ(AccountError(notText).rfind("INVALID_ARGUMENT", 0), 0u) << notText.body;
    // Had one of the password changes gone through, the account's session would have ended and
    // this token would fail.
    EXPECT_EQ(Lookup(account.idToken).status, 200) << "the failures changed nothing";
    EXPECT_EQ(Lookup(guest.idToken).status, 200);
}

}  // namespace
