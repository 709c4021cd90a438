// The signed-in account's session over a long run: renewed while the game runs, and after
// it has ended by itself (a game suspended for weeks) the player's refused save is made
// once the account is signed in again.
#include "engine/Clock.h"
#include "engine/Prefs.h"
#include "support/CloudFixture.h"

namespace {

using namespace TestSupport;

constexpr int64_t Day = 24 * 3600;

struct SessionTest : SignedInPlayer {
    void Save(int64_t coins) {
        Record()->coin = static_cast<double>(coins);
        FirebaseController::instance().UpdateFirebaseData();
        Settle();
    }
    double StoredCoins() {
        std::shared_ptr<PlayerData> stored = StoredPlayer(playerId);
        return stored ? stored->coin : -1;
    }
};

TEST_F(SessionTest, AGameLeftRunningForWeeksKeepsItsSessionAndSaves) {
    for (int day = 0; day < 40; ++day) {
        runtime.GetClock().Advance(Day);
        Settle();
    }
    Save(1234);
    EXPECT_EQ(StoredCoins(), 1234);
}

TEST_F(SessionTest, AGuestWhoseSessionEndedIsSignedInAgainAndItsRefusedSaveIsMade) {
    // What the login scene keeps for a guest.
    runtime.GetPrefs().SetString("guest_email", "ann@example.com");
    runtime.GetPrefs().Protected().Set("guest_password", password);
    runtime.GetClock().Advance(40 * Day);  // suspended: nothing ran meanwhile
    Save(1234);
    Settle();
    EXPECT_EQ(local->CurrentUser() ? local->CurrentUser()->id : "", playerId);
    EXPECT_EQ(StoredCoins(), 1234);
}

TEST_F(SessionTest, AnAccountWhoseSessionEndedHasItsRefusedSaveMadeOnceItSignsInAgain) {
    runtime.GetClock().Advance(40 * Day);
    Save(1234);
    Settle();
    ASSERT_FALSE(local->CurrentUser());
    Data().SignIn("ann@example.com", password);
    Settle();
    EXPECT_EQ(StoredCoins(), 1234);
}

}  // namespace
