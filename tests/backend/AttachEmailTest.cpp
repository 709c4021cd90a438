/*
 * Checks that an account made with a generated e-mail can be given a real e-mail and a new
 * password while keeping its user id and its data. SetUp makes a fresh guest with a village before
 * each test; the tests then call AttachEmail for it and sign in with old or new credentials to see
 * which pair is in force. Refusals caused by bad input are a table run through one parameterised
 * test, and the last two tests cover callers that may not attach and the limit on repeated wrong
 * passwords.
 */
#include "CoreFixture.h"
#include "support/CaseName.h"

namespace {

using Core::Identity;

// A guest: a generated e-mail and a password kept on the device, a village of its own.
struct AttachEmail : CoreFixture {
    std::string guestId;
    Core::Session guest;
    void SetUp() override {
        CoreFixture::SetUp();
        auto made = core->CreateAccount("guestabc@guest.mealvillage.dev", "generated1");
        ASSERT_TRUE(made.Ok()) << made.error;
        guest = made.value;
        guestId = guest.user.id;
        // The guest's id is spliced in between two raw string pieces; the coin value 1234 is what
        // the first test reads back to show that the village was kept.
        AdminSet("PlayerData/" + guestId, R"({"coin":1234,"playerId":")" + guestId + R"("})");
    }
    Identity Guest() const { return Identity::User(guestId); }
};

TEST_F(AttachEmail, TheSameAccountSignsInWithTheNewEmailAndFindsItsVillage) {
    auto attached = core->AttachEmail(Guest(), "generated1", "ann@example.com", "mine-now");
    ASSERT_TRUE(attached.Ok()) << attached.error;
    EXPECT_EQ(attached.value.id, guestId);
    EXPECT_EQ(attached.value.email, "ann@example.com");
    // The running session goes on; the old credentials stop working, the new ones work.
    EXPECT_TRUE(core->Authenticate(guest.idToken).Ok());
    EXPECT_FALSE(core->SignIn("guestabc@guest.mealvillage.dev", "generated1").Ok());
    // Both halves have to change: the new e-mail with the old password must not work either.
    EXPECT_FALSE(core->SignIn("ann@example.com", "generated1").Ok());
    // Attached in lower case and typed here with capitals, so sign-in must match e-mails without
    // regard to case.
    auto signedIn = core->SignIn("ANN@example.com", "mine-now");
    ASSERT_TRUE(signedIn.Ok()) << signedIn.error;
    EXPECT_EQ(signedIn.value.user.id, guestId);
    // Read as the signed-in user and not as admin, so this also shows that the account still has
    // access to its own record.
    EXPECT_EQ(core->Get(Identity::User(signedIn.value.user.id), "PlayerData/" + guestId + "/coin").value, "1234");
    // The old address is free again.
    EXPECT_TRUE(core->CreateAccount("guestabc@guest.mealvillage.dev", "another1").Ok());
}

struct RefusedCase {
    const char* name;
    const char* currentPassword;
    const char* email;
    const char* password;
    const char* error;  // part of the error
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class AttachEmailRefused : public AttachEmail, public testing::WithParamInterface<RefusedCase> {};

TEST_P(AttachEmailRefused, ChangesNothing) {
    const RefusedCase& c = GetParam();
    NewUser("taken@example.com");
    auto attached = core->AttachEmail(Guest(), c.currentPassword, c.email, c.password);
    EXPECT_FALSE(attached.Ok());
    EXPECT_NE(attached.error.find(c.error), std::string::npos) << attached.error;
    // A refusal that had already replaced the e-mail or the password would break this sign-in.
    EXPECT_TRUE(core->SignIn("guestabc@guest.mealvillage.dev", "generated1").Ok());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttachEmailRefused,
    testing::Values(RefusedCase{"an e-mail of another account", "generated1", "Taken@Example.com ", "mine-now",
                                Core::BackendCore::emailTaken},
                    RefusedCase{"a wrong current password", "guessed!", "ann@example.com", "mine-now", "wrong"},
                    RefusedCase{"no e-mail", "generated1", "", "mine-now", "e-mail"},
                    RefusedCase{"a bad e-mail", "generated1", "ann@", "mine-now", "domain"},
                    RefusedCase{"a short password", "generated1", "ann@example.com", "abc", "6 characters"}),
    TestSupport::PrintedName());

TEST_F(AttachEmail, OnlyASignedInPasswordAccountAttaches) {
    EXPECT_FALSE(core->AttachEmail(Identity::Anonymous(), "generated1", "ann@example.com", "mine-now").Ok());
    EXPECT_FALSE(core->AttachEmail(Identity::User("nobody"), "generated1", "ann@example.com", "mine-now").Ok());
    // The cast is to a reference, so it throws if the core was opened with another kind of
    // verifier.
    auto& verifier = dynamic_cast<Core::DevSocialVerifier&>(core->Social());
    auto social = core->SignInWithProvider("facebook", verifier.Issue("facebook", {"fb-1", "", "Fay", ""}));
    ASSERT_TRUE(social.Ok()) << social.error;
    // This account came from a provider and was never given a password, so an empty one is passed;
    // the error must name the social network as the reason.
    auto attached = core->AttachEmail(Identity::User(social.value.user.id), "", "fay@example.com", "mine-now");
    EXPECT_FALSE(attached.Ok());
    EXPECT_NE(attached.error.find("social network"), std::string::npos) << attached.error;
}

TEST_F(AttachEmail, WrongCurrentPasswordsAreSlowedDownLikeSignIns) {
    // These five failures use up the allowance, so the sixth call is refused although its password
    // is the right one. The error is the one for sign-ins.
    for (int i = 0; i < 5; ++i) core->AttachEmail(Guest(), "guessed!", "ann@example.com", "mine-now");
    auto attached = core->AttachEmail(Guest(), "generated1", "ann@example.com", "mine-now");
    EXPECT_FALSE(attached.Ok());
    EXPECT_NE(attached.error.find("too many failed sign-ins"), std::string::npos) << attached.error;
}

}  // namespace
