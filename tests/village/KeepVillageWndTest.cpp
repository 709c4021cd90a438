// A guest keeps the village by attaching an e-mail and a password to the same account.
#include <gtest/gtest.h>

#include "GameRootFixture.h"
#include "cloud/GuestAccount.h"
#include "engine/InputField.h"
#include "engine/Prefs.h"
#include "framework/RFrameWork.h"
#include "support/CaseName.h"
#include "village/KeepVillageWnd.h"

namespace {

using VillageTesting::GameRootScene;

// The signed-in ann plays as a guest: the device holds her account's generated credentials.
struct KeepVillageWndTest : GameRootScene {
    KeepVillageWnd* wnd = nullptr;
    Engine::InputField* email = nullptr;
    Engine::InputField* password = nullptr;

    void SetUp() override {
        GameRootScene::SetUp();
        // A fatal assertion inside the base SetUp only returns from that function, so without this
        // check the lines below would go on with a half-built scene.
        if (HasFatalFailure()) return;
        runtime.GetPrefs().SetString(GuestAccount::EmailKey, "ann@example.com");
        // The guest is recognised by two entries in different stores, the e-mail in the plain
        // preferences and the password in the protected ones. Both have to be there before
        // BtnKeepVillage is pressed.
        runtime.GetPrefs().Protected().Set(GuestAccount::PasswordKey, TestSupport::password);
        runtime.Build([&] {
            Engine::Node* node = runtime.CreateNode("KeepVillageWnd");
            wnd = node->AddComponent<KeepVillageWnd>();
            // The chained assignment gives the window and the fixture the same component, so text
            // typed through the fixture is what the window reads.
            email = wnd->emailField = node->CreateChild("email")->AddComponent<Engine::InputField>();
            password = wnd->passwordField = node->CreateChild("password")->AddComponent<Engine::InputField>();
        });
        wnd->OpenWnd();
    }
    // Types both fields, presses the button and lets the outstanding work settle, so the
    // assertions after a call see the final outcome and not a request still under way.
    void Keep(const std::string& e, const std::string& p) {
        email->SetTextWithoutNotify(e);
        password->SetTextWithoutNotify(p);
        wnd->BtnKeepVillage();
        Settle();
    }
    static std::string LastTip() {
        // Reading leaves the queue as it is. An empty string means that no tip is queued, so a
        // comparison with an expected tip fails cleanly instead of calling back() on an empty
        // queue.
        const auto& tips = Lumenkit::RFrameWork::Instance()->tipsQueue;
        return tips.empty() ? "" : tips.back();
    }
    // Looks at the e-mail entry only. The first test checks the protected password entry
    // separately.
    bool GuestKept() { return runtime.GetPrefs().HasKey(GuestAccount::EmailKey); }
};

TEST_F(KeepVillageWndTest, TheSameVillageSignsInWithTheNewEmailAndTheDeviceForgetsTheGuest) {
    // The blanks around the address are deliberate: the tip, the player name and the sign-in below
    // all use it without them.
    Keep(" cara@example.com ", "cara-pass");
    EXPECT_EQ(LastTip(), KeepVillageWnd::KeptTip("cara@example.com"));
    EXPECT_FALSE(GuestKept());
    EXPECT_FALSE(runtime.GetPrefs().Protected().Get(GuestAccount::PasswordKey));
    EXPECT_FALSE(wnd->GetNode()->ActiveSelf());
    EXPECT_EQ(Record()->playerName, "cara@example.com") << "the name was the guest's e-mail";
    EXPECT_EQ(FirebaseController::instance().email, "cara@example.com");
    // The name is checked in the cached record and again in the stored one, because a change made
    // only in memory would pass the first check and be lost later.
    EXPECT_EQ(Stored().playerName, "cara@example.com");

    // Signing out and back in with the new credentials shows that they work, and the unchanged
    // user id shows that the guest's own account was converted and not replaced by a new one.
    FirebaseUtils::SignOut();
    std::optional<Cloud::AuthResult> signedIn;
    local->SignIn("cara@example.com", "cara-pass", [&](const Cloud::AuthResult& r) { signedIn = r; });
    Settle([&] { return signedIn.has_value(); });
    // Fatal, because the next line dereferences the optional and its user.
    ASSERT_TRUE(signedIn && signedIn->Ok()) << (signedIn ? signedIn->error : "no answer");
    EXPECT_EQ(signedIn->user->id, playerId);
}

TEST_F(KeepVillageWndTest, ARenamedPlayerKeepsTheName) {
    root->ResetPlayerName("Ann the Cook");
    Keep("cara@example.com", "cara-pass");
    EXPECT_FALSE(GuestKept());
    EXPECT_EQ(Record()->playerName, "Ann the Cook");
}

// Besides the guest's e-mail, a name of the form "Guest 4821" is replaced too. "Guest 482", one
// digit shorter, and "Guest Star" count as names the player chose and stay.
TEST_F(KeepVillageWndTest, AGuestsGivenNameGivesWayToTheEmailButOnlyThatOne) {
    struct Case {
        const char* name;
        bool givesWay;
    };
    const Case cases[] = {{"Guest 4821", true}, {"Guest 482", false}, {"Guest Star", false}};
    // Follows the account's password through the rounds: it begins as the fixture's password and
    // becomes "cara-pass-1" after the first keep, which is what the device must hold for the
    // second.
    std::string current = TestSupport::password;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string email = "cara" + std::to_string(++n) + "@example.com";
        const std::string pass = "cara-pass-" + std::to_string(n);
        root->ResetPlayerName(c.name);
        // The previous round's success erased the guest's credentials, so they are put back before
        // the window opens again.
        runtime.GetPrefs().SetString(GuestAccount::EmailKey, "ann@example.com");
        runtime.GetPrefs().Protected().Set(GuestAccount::PasswordKey, current);
        wnd->OpenWnd();
        Keep(email, pass);
        // Fatal, because the next round relies on the password having really changed to this
        // round's value.
        ASSERT_FALSE(GuestKept());
        current = pass;
        EXPECT_EQ(Record()->playerName, c.givesWay ? email : c.name);
    }
}

struct RefusedCase {
    const char* name;
    const char* email;
    const char* password;
    std::string tip;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class KeepVillageRefused : public KeepVillageWndTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(KeepVillageRefused, SaysWhyAndKeepsTheGuest) {
    // The second account exists only to occupy its address. Ann is signed in afterwards so that
    // the window works on her account when the button is pressed.
    MakeAccount("taken@example.com");
    SignInAs("ann@example.com");
    const RefusedCase& c = GetParam();
    Keep(c.email, c.password);
    EXPECT_EQ(LastTip(), c.tip);
    // A refusal must leave everything ready for another try: the credentials on the device, the
    // window open and the name untouched.
    EXPECT_TRUE(GuestKept());
    EXPECT_TRUE(wnd->GetNode()->ActiveSelf());
    EXPECT_EQ(Record()->playerName, "ann@example.com");
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepVillageRefused,
                         testing::Values(RefusedCase{"an e-mail of another account", "Taken@example.com", "cara-pass",
                                                     KeepVillageWnd::TakenTip},
                                         RefusedCase{"no e-mail", "  ", "cara-pass", KeepVillageWnd::NoEmailTip},
                                         RefusedCase{"not an e-mail", "cara", "cara-pass", KeepVillageWnd::NoEmailTip},
                                         RefusedCase{"a short password", "cara@example.com", "abc",
                                                     KeepVillageWnd::ShortPasswordTip}),
                         TestSupport::PrintedName());

TEST_F(KeepVillageWndTest, WithoutTheGuestsCredentialsThereIsNothingToKeep) {
    // Only the password goes; the e-mail entry stays. Half of the credentials must be treated like
    // none at all.
    runtime.GetPrefs().Protected().Delete(GuestAccount::PasswordKey);
    Keep("cara@example.com", "cara-pass");
    EXPECT_EQ(LastTip(), KeepVillageWnd::NoGuestTip);
    EXPECT_EQ(Record()->playerName, "ann@example.com");
}

}  // namespace
