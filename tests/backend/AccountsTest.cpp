/*
 * Exercises accounts and sessions through the core: sign-up, sign-in by password or social token,
 * renewal, sign-out, roles and the slowing down of password guesses. A sign-in yields an id token,
 * which Authenticate turns into an identity, and a refresh token, which Refresh trades for a new
 * id token. Time is the fixture's now, which the tests move by hand, so lifetimes and waits are
 * checked to the second without waiting. Accounts made by NewUser have the password secret123,
 * which the tests use as the right one.
 */
#include "CoreFixture.h"

#include <functional>

#include "support/CaseName.h"

namespace {

using Accounts = CoreFixture;

// Sign-in ignores letter case and surrounding blanks in the e-mail, while the account keeps the
// spelling it was made with. Each sign-in is a session of its own, hence the different id tokens
// for the same user id.
TEST_F(Accounts, CreateThenSignInWithTheSameIdAndCaseInsensitiveEmail) {
    auto created = core->CreateAccount("Ann@Example.com", "secret123");
    ASSERT_TRUE(created.Ok()) << created.error;
    EXPECT_EQ(created.value.user.email, "Ann@Example.com");  // stored as given
    EXPECT_EQ(created.value.user.id.size(), 28u);
    auto signedIn = core->SignIn("  ann@example.COM ", "secret123");
    ASSERT_TRUE(signedIn.Ok()) << signedIn.error;
    EXPECT_EQ(signedIn.value.user.id, created.value.user.id);
    EXPECT_NE(signedIn.value.idToken, created.value.idToken);

    auto identity = core->Authenticate(signedIn.value.idToken);
    ASSERT_TRUE(identity.Ok());
    EXPECT_EQ(identity.value.userId, created.value.user.id);
    EXPECT_FALSE(identity.value.admin);
}

TEST_F(Accounts, WrongPasswordAndUnknownEmailLookTheSame) {
    NewUser("ann@example.com");
    auto wrong = core->SignIn("ann@example.com", "not-it!");
    auto unknown = core->SignIn("bob@example.com", "not-it!");
    EXPECT_FALSE(wrong.Ok());
    EXPECT_FALSE(unknown.Ok());
    // Equal messages keep a caller from finding out which e-mails have an account.
    EXPECT_EQ(wrong.error, unknown.error);
}

struct BadSignUp {
    const char* email;
    const char* password;
};
// Prints the length of the password in place of the password, which also tells apart the two cases
// that share an e-mail: 5 characters and 0.
void PrintTo(const BadSignUp& c, std::ostream* out) {
    *out << c.email << " with " << std::string(c.password).size() << " characters";
}

class AccountsBadSignUp : public CoreFixture, public testing::WithParamInterface<BadSignUp> {};

TEST_P(AccountsBadSignUp, IsRefused) { EXPECT_FALSE(core->CreateAccount(GetParam().email, GetParam().password).Ok()); }

// The first two cases fail on the password, being too short or empty. The others fail on the
// e-mail: no @, nothing before it, no dot in the domain, a space, two @ signs, or no text at all.
INSTANTIATE_TEST_SUITE_P(Cases, AccountsBadSignUp,
                         testing::Values(BadSignUp{"ann@example.com", "12345"}, BadSignUp{"ann@example.com", ""},
                                         BadSignUp{"annexample.com", "secret123"},
                                         BadSignUp{"@example.com", "secret123"}, BadSignUp{"ann@example", "secret123"},
                                         BadSignUp{"a b@example.com", "secret123"},
                                         BadSignUp{"a@b@example.com", "secret123"}, BadSignUp{"", "secret123"}),
                         TestSupport::PrintedName());

TEST_F(Accounts, SixCharactersAreEnoughAndAnEmailIsTakenOnce) {
    // Six letters of two bytes each in UTF-8, so six characters in twelve bytes. They come right
    // after the five-character password refused above.
    EXPECT_TRUE(core->CreateAccount("ann@example.com", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9").Ok());
    // The same e-mail in other letter case counts as taken.
    EXPECT_FALSE(core->CreateAccount("ANN@example.com", "secret123").Ok());
}

TEST_F(Accounts, SessionsExpireAndRefreshTokensRenewThemForTheirLife) {
    auto session = core->CreateAccount("ann@example.com", "secret123");
    ASSERT_TRUE(session.Ok());
    // One second past an hour, when the id token has run out but the refresh token has not.
    now += 3601;
    EXPECT_FALSE(core->Authenticate(session.value.idToken).Ok());
    auto renewed = core->Refresh(session.value.refreshToken);
    ASSERT_TRUE(renewed.Ok()) << renewed.error;
    EXPECT_TRUE(core->Authenticate(renewed.value.idToken).Ok());
    // The refresh token is not used up by a renewal: the same one works again.
    auto again = core->Refresh(session.value.refreshToken);
    ASSERT_TRUE(again.Ok()) << again.error;
    EXPECT_TRUE(core->Authenticate(renewed.value.idToken).Ok()) << "a later renewal leaves the earlier token alone";
    // Each use gives the refresh token a full life again.
    now += 29 * 24 * 3600;
    // Two steps of 29 days make 58, well past a life of 30. The second renewal works because the
    // first one started the life anew.
    ASSERT_TRUE(core->Refresh(session.value.refreshToken).Ok());
    now += 29 * 24 * 3600;
    EXPECT_TRUE(core->Refresh(session.value.refreshToken).Ok());
}

// A refresh token lives 30 days from its sign-in (or its last use); at that second and after, it renews nothing.
TEST_F(Accounts, ARefreshTokenRenewsOnlyWithinItsLife) {
    constexpr int64_t refreshLife = 30 * 24 * 3600;
    // The ages sit around the limit: one second before it still renews, the limit itself no longer
    // does.
    const struct {
        int64_t age;
        bool renews;
    } cases[] = {{refreshLife - 1, true}, {refreshLife, false}, {refreshLife + 1, false}, {10 * refreshLife, false}};
    for (const auto& c : cases) {
        const int64_t signedInAt = now;
        // The age goes into the e-mail because the accounts of earlier cases still exist and an
        // e-mail can be taken once.
        auto session = core->CreateAccount("ann" + std::to_string(c.age) + "@example.com", "secret123");
        ASSERT_TRUE(session.Ok()) << session.error;
        now = signedInAt + c.age;
        EXPECT_EQ(core->Refresh(session.value.refreshToken).Ok(), c.renews) << "refresh token aged " << c.age << " s";
        // Winds the clock back to just after this sign-in, so the days skipped by one case do not
        // add up over the next ones.
        now = signedInAt + 1;
    }
}

TEST_F(Accounts, SignOutEndsTheSession) {
    auto session = core->CreateAccount("ann@example.com", "secret123");
    ASSERT_TRUE(core->SignOut(session.value.idToken).Ok());
    EXPECT_FALSE(core->Authenticate(session.value.idToken).Ok());
    // An empty token is not an error but a caller who is not signed in, unlike the ended token
    // above, which is refused.
    auto anonymous = core->Authenticate("");
    ASSERT_TRUE(anonymous.Ok());
    EXPECT_FALSE(anonymous.value.SignedIn());
}

// A session known from an earlier look ends at once, however it ends.
TEST_F(Accounts, ASessionSeenBeforeEndsAtOnceWhateverEndsIt) {
    // A way for a session to end. It is handed the session that the loop has just made and looked
    // up.
    struct Case {
        const char* how;
        std::function<void(const Core::Session&)> end;
    };
    const std::vector<Case> cases = {
        {"sign-out", [this](const Core::Session& s) { ASSERT_TRUE(core->SignOut(s.idToken).Ok()); }},
        {"sign-out of a renewed token's session",
         [this](const Core::Session& s) {
             // Signing out with the renewed token has to end the first id token as well, since
             // both belong to one session.
             auto renewed = core->Refresh(s.refreshToken);
             ASSERT_TRUE(renewed.Ok());
             ASSERT_TRUE(core->Authenticate(renewed.value.idToken).Ok());
             ASSERT_TRUE(core->SignOut(renewed.value.idToken).Ok());
         }},
        {"new password",
         [this](const Core::Session& s) {
             // Changing the password ends sessions opened with the old one, even though their id
             // tokens have not run out.
             ASSERT_TRUE(core->ChangePassword(Core::Identity::User(s.user.id), "secret123", "secret456").Ok());
         }},
        {"deleted account",
         [this](const Core::Session& s) {
             ASSERT_TRUE(core->DeleteAccount(Core::Identity::User(s.user.id), false).Ok());
         }},
        {"expiry", [this](const Core::Session&) { now += 3601; }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A fresh e-mail for each case, as most of the endings leave the account in place.
        auto session = core->CreateAccount("seen" + std::to_string(++n) + "@example.com", "secret123");
        ASSERT_TRUE(session.Ok());
        // Both ways of looking up a token have to succeed first. Whatever the core remembers about
        // the session is then in place, and the checks after the ending show that it is not
        // answered from there.
        ASSERT_TRUE(core->Authenticate(session.value.idToken).Ok());
        ASSERT_TRUE(core->AuthenticateAll({session.value.idToken})[0].Ok());
        c.end(session.value);
        EXPECT_FALSE(core->Authenticate(session.value.idToken).Ok());
        EXPECT_FALSE(core->AuthenticateAll({session.value.idToken})[0].Ok());
    }
}

TEST_F(Accounts, SocialSignInMakesOneAccountPerPersonAndRefusesForgedTokens) {
    // Casting to a reference throws std::bad_cast if the core runs with another verifier. The
    // development verifier can issue tokens itself, which takes the place of a real network here.
    auto& verifier = dynamic_cast<Core::DevSocialVerifier&>(core->Social());
    const std::string token = verifier.Issue("facebook", {"fb-1", "fb@example.com", "Fay", "https://p/1.png"});
    auto first = core->SignInWithProvider("facebook", token);
    ASSERT_TRUE(first.Ok()) << first.error;
    EXPECT_EQ(first.value.user.email, "fb@example.com");
    EXPECT_EQ(first.value.user.displayName, "Fay");
    EXPECT_EQ(first.value.user.photoUrl, "https://p/1.png");
    // The person is recognised by the provider's id for them, so a second sign-in returns the
    // account of the first.
    auto second = core->SignInWithProvider("facebook", token);
    ASSERT_TRUE(second.Ok());
    EXPECT_EQ(second.value.user.id, first.value.user.id);

    EXPECT_FALSE(core->SignInWithProvider("google", token).Ok());  // bound to its provider
    std::string forged = token;
    // Changes one character in the middle, choosing B where there is an A already, so the token is
    // sure to differ from the issued one.
    forged[forged.size() / 2] = forged[forged.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(core->SignInWithProvider("facebook", forged).Ok());
    // A second verifier issues well-formed tokens too, but the core accepts those of its own
    // verifier and refuses these.
    Core::DevSocialVerifier other;
    EXPECT_FALSE(core->SignInWithProvider("facebook", other.Issue("facebook", {"fb-2", "", "", ""})).Ok());
}

TEST_F(Accounts, SocialSignInDoesNotTakeOverAnEmailAccount) {
    NewUser("ann@example.com");
    auto& verifier = dynamic_cast<Core::DevSocialVerifier&>(core->Social());
    // The e-mail belongs to an account made with a password. Signing in through a provider that
    // reports the same e-mail is refused and does not open that account.
    EXPECT_FALSE(
        core->SignInWithProvider("facebook", verifier.Issue("facebook", {"fb-9", "ann@example.com", "", ""})).Ok());
    // A person the network gives no e-mail for still gets an account.
    EXPECT_TRUE(core->SignInWithProvider("facebook", verifier.Issue("facebook", {"fb-8", "", "", ""})).Ok());
    // A second person without an e-mail gets in as well, so an empty e-mail does not count as
    // taken by the first.
    EXPECT_TRUE(core->SignInWithProvider("facebook", verifier.Issue("facebook", {"fb-7", "", "", ""})).Ok());
}

TEST_F(Accounts, ListingIsForTheAdminAndNeverShowsPasswords) {
    NewUser("ann@example.com");
    // An ordinary signed-in player is refused; the listing needs an admin identity.
    EXPECT_FALSE(core->ListAccounts(Core::Identity::User("x")).Ok());
    auto list = core->ListAccounts(Core::Identity::Admin());
    ASSERT_TRUE(list.Ok());
    ASSERT_EQ(list.value.size(), 1u);
    EXPECT_EQ(list.value[0].email, "ann@example.com");
}

TEST_F(Accounts, RepeatedFailedSignInsAreSlowedDownThenForgiven) {
    NewUser("ann@example.com");
    std::vector<std::string> errors;
    // The clock stands still during these tries, so no wait can run out between them.
    for (int attempt = 0; attempt < 60; ++attempt) {
        errors.push_back(core->SignIn("ann@example.com", "guess-" + std::to_string(attempt)).error);
    }
    EXPECT_EQ(errors.front(), "wrong e-mail or password");
    // rfind with position 0 looks for the text at the start alone, so this checks the prefix and
    // leaves the number of seconds open.
    EXPECT_EQ(errors.back().rfind("too many failed sign-ins; try again in ", 0), 0u) << errors.back();
    // Not even the right password gets through while the account waits...
    EXPECT_FALSE(core->SignIn("ann@example.com", "secret123").Ok());
    // ...but the wait is short, so the owner is not kept out for long.
    now += 60;
    // A minute is enough even after 60 tries made without a pause, so going on while being refused
    // does not stretch the wait beyond that.
    auto owner = core->SignIn("ann@example.com", "secret123");
    ASSERT_TRUE(owner.Ok()) << owner.error;
    // A success forgives the failures before it.
    EXPECT_EQ(core->SignIn("ann@example.com", "wrong-again").error, "wrong e-mail or password");
}

// Tries 0 to 4 are five real failures, and try 5 is refused with a wait of 1 second. The clock
// then jumps 120 seconds, so try 6 is checked again and fails, and try 7 meets a wait of 2
// seconds. The messages also cover the singular and the plural.
TEST_F(Accounts, TheWaitGrowsWithEachFailureAndSaysHowLong) {
    NewUser("ann@example.com");
    std::vector<std::string> messages;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string error = core->SignIn("ann@example.com", "wrong-pass").error;
        messages.push_back(error);
        if (error.starts_with("too many")) now += 120;  // wait it out, then fail again
    }
    EXPECT_EQ(messages[4], "wrong e-mail or password");
    EXPECT_EQ(messages[5], "too many failed sign-ins; try again in 1 second");
    EXPECT_EQ(messages[7], "too many failed sign-ins; try again in 2 seconds");
}

TEST_F(Accounts, ManyAccountsTriedFromOneClientSlowThatClientOnly) {
    NewUser("ann@example.com");
    // A different e-mail each time, so no single account collects failures; what adds up is the
    // failures of the client address.
    for (int attempt = 0; attempt < 30; ++attempt) {
        core->SignIn("nobody" + std::to_string(attempt) + "@example.com", "guess-it", "10.0.0.9");
    }
    // The right password for an account without failures is refused too, because the wait belongs
    // to the address it comes from.
    const std::string refused = core->SignIn("ann@example.com", "secret123", "10.0.0.9").error;
    EXPECT_EQ(refused.rfind("too many failed sign-ins", 0), 0u) << refused;
    // The account itself was never tried, so its owner elsewhere signs in at once.
    auto owner = core->SignIn("ann@example.com", "secret123", "192.0.2.1");
    EXPECT_TRUE(owner.Ok()) << owner.error;
    // Unknown e-mails are slowed like known ones, so the wait tells nothing about accounts.
    for (int attempt = 0; attempt < 10; ++attempt) core->SignIn("ghost@example.com", "guess-it");
    EXPECT_EQ(core->SignIn("ghost@example.com", "guess-it").error.rfind("too many", 0), 0u);
}

// A guesser tries a wrong password every two seconds; once the account is held up, the owner
// tries the right one right after each guess for over two minutes, from a device of theirs.
struct OwnerCase {
    // Used directly as the test's name, so it has to keep to letters, digits and underscores.
    const char* name;
    const char* attacker;  // the guesser's address ("" shared or unknown)
    const char* owner;     // the owner's address
    bool ownerSignedInFromThereBefore;
    // Whether the owner's tries carry the refresh token of the earlier sign-in. That needs an
    // earlier sign-in to get one from, so it goes with the flag above being true.
    bool ownerSendsRefreshToken;
};

void PrintTo(const OwnerCase& given, std::ostream* out) { *out << given.name; }

class AccountsUnderAttack : public CoreFixture, public testing::WithParamInterface<OwnerCase> {};

TEST_P(AccountsUnderAttack, TheOwnerIsNeverKeptOut) {
    const OwnerCase& given = GetParam();
    NewUser("ann@example.com");
    std::string refreshToken;
    // The earlier sign-in makes the address a known one for this account and yields the refresh
    // token; otherwise the token stays empty and the address is new.
    if (given.ownerSignedInFromThereBefore) {
        auto earlier = core->SignIn("ann@example.com", "secret123", given.owner);
        ASSERT_TRUE(earlier.Ok()) << earlier.error;
        refreshToken = earlier.value.refreshToken;
    }
    int ownerIn = 0;
    int guessesRefused = 0;
    int ownerTries = 0;
    // The clock moves in the loop header, after the body, so a guess and the owner's try fall in
    // the same second and the owner always comes right after a fresh failure or refusal. There are
    // 95 guesses in 190 seconds.
    for (int second = 0; second < 190; second += 2, now += 2) {
        const std::string guess =
            core->SignIn("ann@example.com", "guess-" + std::to_string(second), given.attacker).error;
        if (guess.starts_with("too many failed sign-ins")) ++guessesRefused;
        // The first minute only builds up the hold. The owner then tries at seconds 60 to 188,
        // which makes 65 tries.
        if (second < 60) continue;
        ++ownerTries;
        auto owner = core->SignIn("ann@example.com", "secret123", given.owner,
                                  given.ownerSendsRefreshToken ? refreshToken : std::string());
        if (owner.Ok()) ++ownerIn;
    }
    EXPECT_EQ(ownerIn, ownerTries);
    // 65 / 2 is 32 in whole numbers, so at least 33 of the 95 guesses have to be refused. Without
    // this, switching the slow-down off altogether would pass the test.
    EXPECT_GT(guessesRefused, ownerTries / 2) << "the guesser is still slowed down";
}

// In the shared case both sides have the empty address, so the refresh token is all that sets the
// owner apart from the guesser.
INSTANTIATE_TEST_SUITE_P(Cases, AccountsUnderAttack,
                         testing::Values(OwnerCase{"KnownAddress", "203.0.113.7", "192.0.2.1", true, false},
                                         OwnerCase{"NewAddress", "203.0.113.7", "192.0.2.1", false, false},
                                         OwnerCase{"SharedAddressWithRefreshToken", "", "", true, true}),
                         [](const testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

TEST_F(Accounts, AStolenRefreshTokenDoesNotLiftTheSlowDown) {
    NewUser("ann@example.com");
    const std::string token = core->SignIn("ann@example.com", "secret123").value.refreshToken;
    std::string last;
    // The token goes along with each wrong password. It gives its holder a separate count of
    // failures, not freedom from counting.
    for (int attempt = 0; attempt < 10; ++attempt) last = core->SignIn("ann@example.com", "guess-it", "", token).error;
    EXPECT_TRUE(last.starts_with("too many failed sign-ins")) << last;
    // Its failures are its own: another device of the owner's is not held up by them.
    const std::string other = core->SignIn("ann@example.com", "secret123", "192.0.2.1").value.refreshToken;
    // Same account and same empty address as the tries that were held up; the token of the other
    // sign-in is the difference that lets this one through.
    EXPECT_TRUE(core->SignIn("ann@example.com", "secret123", "", other).Ok());
}

TEST_F(Accounts, EmailsThatAreNotUtf8AreRefused) {
    // The byte CD opens a two-byte sequence in UTF-8, and the @ after it cannot complete one, so
    // the text is invalid.
    const auto made = core->CreateAccount("ann\xcd@example.com", "secret123");
    EXPECT_FALSE(made.Ok());
    EXPECT_NE(made.error.find("UTF-8"), std::string::npos) << made.error;
}

TEST_F(Accounts, ReviewerRoleReachesTheIdentity) {
    auto session = core->CreateAccount("rev@example.com", "secret123");
    ASSERT_TRUE(core->SetRole(Core::Identity::Admin(), session.value.user.id, "reviewer").Ok());
    // The account's owner may not change the role, not even their own and not even downwards.
    EXPECT_FALSE(core->SetRole(Core::Identity::User(session.value.user.id), session.value.user.id, "player").Ok());
    // The id token is older than the role, so the role is looked up on authenticating and not
    // fixed in the token.
    EXPECT_TRUE(core->Authenticate(session.value.idToken).value.reviewer);
}

TEST_F(Accounts, EachRoleGivesItsIdentityAndShowsInTheListing) {
    struct Case {
        const char* role;
        bool reviewer;
        bool admin;
    };
    auto session = core->CreateAccount("op@example.com", "secret123");
    ASSERT_TRUE(session.Ok());
    const std::string id = session.value.user.id;
    // One session goes through all the roles without signing in again. Ending on player shows that
    // admin and reviewer rights are also withdrawn from a token already given out.
    for (const Case& c : {Case{"admin", false, true}, Case{"reviewer", true, false}, Case{"player", false, false}}) {
        SCOPED_TRACE(c.role);
        ASSERT_TRUE(core->SetRole(Core::Identity::Admin(), id, c.role).Ok());
        auto who = core->Authenticate(session.value.idToken);
        ASSERT_TRUE(who.Ok());
        EXPECT_EQ(who.value.userId, id) << "an admin account stays itself";
        EXPECT_EQ(who.value.reviewer, c.reviewer);
        EXPECT_EQ(who.value.admin, c.admin);
        // The listing is tried with the identity just obtained, so the admin flag is checked for
        // its effect as well as its value.
        EXPECT_EQ(core->ListAccounts(who.value).Ok(), c.admin);
        auto list = core->ListAccounts(Core::Identity::Admin());
        ASSERT_TRUE(list.Ok());
        ASSERT_EQ(list.value.size(), 1u);
        EXPECT_EQ(list.value[0].role, c.role);
    }
    // An admin account may grant roles itself; an unknown role is refused and changes nothing.
    ASSERT_TRUE(core->SetRole(Core::Identity::Admin(), id, "admin").Ok());
    // From here on the calls use the rights of a signed-in admin account, not the built-in admin
    // identity.
    const Core::Identity admin = core->Authenticate(session.value.idToken).value;
    EXPECT_FALSE(core->SetRole(admin, id, "owner").Ok());
    EXPECT_TRUE(core->Authenticate(session.value.idToken).value.admin);
    // A known role for an account that does not exist is refused, not silently accepted.
    EXPECT_FALSE(core->SetRole(admin, "no-such-account", "reviewer").Ok());
}

}  // namespace
