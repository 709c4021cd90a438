// The floating change indicators of the counters and the charge watcher.
#include "village/ExtraCoinsWatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SpinFixture.h"
#include "engine/Log.h"
#include "engine/Text.h"
#include "raid/BeAttackFriendWnd.h"
#include "spin/ChargeWatcher.h"

namespace SpinTests {
namespace {

// What the label showed right after one step of the runtime.
struct Frame {
    std::string text;
    float alpha;
    int fontSize;
};

// Drives one watcher against the signed-in player's record. Make builds the label and the watcher,
// a test then changes the record, and Watch steps the runtime and samples the label so that the
// animation can be checked frame by frame.
class ExtraCoinsWatcherTest : public SpinScene {
protected:
    ExtraCoinsWatcher* watcher = nullptr;
    Engine::Text* label = nullptr;

    void Make(ExtraCoinsWatcher::Countertype type, int32_t refCount) {
        runtime.Build([&] {
            Engine::Node* node = runtime.CreateNode("Float");
            label = node->AddComponent<Engine::Text>();
            // The label starts transparent, so an alpha above 0 later on is the watcher's doing.
            label->color.a = 0;
            watcher = node->AddComponent<ExtraCoinsWatcher>();
            watcher->countertype = type;
            watcher->refCount = refCount;
        });
    }

    std::vector<Frame> Watch(float seconds, float frame = 0.01f) {
        std::vector<Frame> seen;
        // The small margin absorbs the rounding error of adding up floats, which could otherwise
        // add a step: 1.5 seconds at 0.01 must give exactly 150 frames.
        for (float t = 0; t < seconds - 1e-4f; t += frame) {
            runtime.Step(frame);
            seen.push_back({label->text, label->color.a, label->fontSize});
        }
        return seen;
    }

    // The texts shown while counting up, each once, in order.
    static std::vector<std::string> Counted(const std::vector<Frame>& frames) {
        // An alpha of exactly 1 marks the count-up, since the fade lowers it. Only neighbouring
        // repeats are merged: frames reading +1, +1, +2 give {"+1", "+2"}.
        std::vector<std::string> texts;
        for (const Frame& f : frames)
            if (f.alpha == 1 && (texts.empty() || texts.back() != f.text)) texts.push_back(f.text);
        return texts;
    }
};

TEST_F(ExtraCoinsWatcherTest, ARiseCountsUpGrowingThenGrowsOnWhileItFadesOut) {
    Make(ExtraCoinsWatcher::Countertype::Coins, 2000);
    // The first reading of a player floats nothing, so one frame has to pass before the change or
    // the change would be swallowed.
    Watch(0.01f);
    // The fraction is there on purpose: a rise of 120.75 must end at +120.
    Record()->coin = 2120.75;
    const std::vector<Frame> frames = Watch(1.5f);
    ASSERT_EQ(frames.size(), 150u);
    // One frame of 0.01 is 4% of the quarter second, and 4% of 120 is 4.8, shown as +5.
    EXPECT_EQ(frames.front().text, "+5");
    EXPECT_EQ(frames.front().fontSize, 40);
    // Count-up: a quarter of a second at full alpha, rising to +120 while the font grows to 50.
    size_t fade = 0;
    while (fade < frames.size() && frames[fade].alpha == 1) ++fade;
    // A quarter second holds 25 frames, with one more allowed for float rounding. These bounds
    // must be assertions because fade is used as an index below, up to fade + 50, which is at most
    // 76 of 150.
    ASSERT_GE(fade, 25u);
    ASSERT_LE(fade, 26u);
    for (size_t i = 1; i < fade; ++i) EXPECT_LE(std::stoi(frames[i - 1].text), std::stoi(frames[i].text));
    EXPECT_EQ(frames[fade - 1].text, "+120");
    EXPECT_EQ(frames[fade - 1].fontSize, 50);
    // Fade: alpha falls to 0 over the next second while the font grows on to 75.
    for (size_t i = fade + 1; i < frames.size(); ++i) {
        EXPECT_LE(frames[i].alpha, frames[i - 1].alpha);
        EXPECT_GE(frames[i].fontSize, frames[i - 1].fontSize);
    }
    // Fifty frames are half of the one-second fade, so alpha should be near 0.5.
    EXPECT_GT(frames[fade + 50].alpha, 0.4f);
    EXPECT_LT(frames[fade + 50].alpha, 0.6f);
    // Count-up and fade take 1.25 seconds together, so the last of the 1.5 seconds of frames shows
    // the finished state.
    EXPECT_EQ(frames.back().alpha, 0);
    EXPECT_EQ(frames.back().fontSize, 75);
    EXPECT_EQ(frames.back().text, "+120");
}

TEST_F(ExtraCoinsWatcherTest, ChangesShowTheirSizeAndSign) {
    struct Case {
        const char* name;
        ExtraCoinsWatcher::Countertype type;
        int32_t from;
        std::function<void(PlayerData&)> change;
        std::vector<std::string> counted;
    };
    const std::vector<Case> cases = {
        {"two coins", ExtraCoinsWatcher::Countertype::Coins, 2000, [](PlayerData& p) { p.coin = 2002; }, {"+1", "+2"}},
        {"three shields lost",
         ExtraCoinsWatcher::Countertype::Shield,
         3,
         [](PlayerData& p) { p.shield = 0; },
         {"-1", "-2", "-3"}},
        {"one energy spent", ExtraCoinsWatcher::Countertype::Energy, 10, [](PlayerData& p) { p.energy = 9; }, {"-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three counters are set back each round, because the row before has changed one of
        // them.
        Record()->coin = 2000;
        Record()->shield = 3;
        Record()->energy = 10;
        Make(c.type, c.from);
        Watch(1.5f);
        c.change(*Record());
        // Frames of 0.005 give about 50 samples in the quarter-second count-up, enough to catch
        // every number on the way. The window of 0.3 seconds reaches just into the fade.
        EXPECT_EQ(Counted(Watch(0.3f, 0.005f)), c.counted);
        runtime.Destroy(watcher->GetNode());
        runtime.Step(0.01f);
    }
}

// A balance arriving is no change: the first reading after set-up, after a sign-in again and
// of another player signing in floats nothing; only later changes do.
TEST_F(ExtraCoinsWatcherTest, TheFirstReadingOfEachPlayerIsSilent) {
    struct Case {
        const char* name;
        ExtraCoinsWatcher::Countertype type;
        std::function<void(PlayerData&)> start;
    };
    const std::vector<Case> cases = {
        {"coins", ExtraCoinsWatcher::Countertype::Coins, [](PlayerData& p) { p.coin = 2000; }},
        {"energy at nothing", ExtraCoinsWatcher::Countertype::Energy, [](PlayerData& p) { p.energy = 0; }},
        {"energy above the cap", ExtraCoinsWatcher::Countertype::Energy, [](PlayerData& p) { p.energy = 30; }},
        {"no shields", ExtraCoinsWatcher::Countertype::Shield, [](PlayerData& p) { p.shield = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.start(*Record());
        // The reference of 0 is deliberately wrong for a row such as 2000 coins. A watcher that
        // compared against it at once would float +2000.
        Make(c.type, 0);
        const auto silent = [&](const char* when) {
            for (const Frame& f : Watch(1.5f)) EXPECT_EQ(f.alpha, 0) << when << ": " << f.text;
        };
        silent("after set-up");
        // Applies to the row that starts above the cap. The drop to the cap is a real decrease,
        // yet it must not float either.
        if (Record()->energy > root->energyCap) {
            Record()->energy = root->energyCap;  // as the energy bar brings it down
            silent("brought down to the cap");
        }
        // The values change while the flag is off, so the first reading after it comes back on
        // differs from the last one seen and still has to stay silent.
        root->hasInitialized = false;
        Watch(0.1f);
        Record()->coin += 150;
        Record()->energy += 3;
        Record()->shield += 1;
        root->hasInitialized = true;
        silent("signed in again");
        const Records::Text own = Record()->playerId;
        // The id and the balances change without a step in between, so the watcher meets the new
        // player and the new numbers in the same frame.
        Record()->playerId = "someone-else";
        Record()->coin += 7;
        Record()->energy += 2;
        Record()->shield += 1;
        silent("another player");
        // Going back to the first player is another switch, so the wait below lets that silent
        // reading pass before the change that should float.
        Record()->playerId = own;
        Record()->energy = 8;
        Watch(1.5f);
        // Every counter drops by 3, so one expected list fits whichever type the row watches.
        Record()->coin -= 3;
        Record()->energy -= 3;
        Record()->shield -= 3;
        EXPECT_EQ(Counted(Watch(0.3f, 0.005f)), (std::vector<std::string>{"-1", "-2", "-3"}))
            << "a later change floats";
        runtime.Destroy(watcher->GetNode());
        runtime.Step(0.01f);
    }
}

TEST_F(ExtraCoinsWatcherTest, ASecondChangeBeforeTheFadeEndsStartsOverFromOne) {
    Record()->coin = 2000;
    Make(ExtraCoinsWatcher::Countertype::Coins, 2000);
    Watch(0.01f);
    Record()->coin = 2002;
    // After 0.6 seconds the count-up is over and the fade is about a third done, so the label
    // still reads +2 with an alpha below 1.
    Watch(0.6f);
    ASSERT_EQ(label->text, "+2");
    ASSERT_LT(label->color.a, 1);
    Record()->coin = 2007;
    const std::vector<Frame> frames = Watch(0.3f, 0.005f);
    EXPECT_EQ(frames.front().text, "+1");
    EXPECT_EQ(frames.front().alpha, 1);
    // The second change is measured from 2002 and not from 2000, so it counts to +5 and not to +7.
    EXPECT_EQ(Counted(frames), (std::vector<std::string>{"+1", "+2", "+3", "+4", "+5"}));
}

TEST_F(ExtraCoinsWatcherTest, TheVisitedFriendsCoinsAndNothingBeforeSetUp) {
    Make(ExtraCoinsWatcher::Countertype::FriendCoins, 0);
    PlayerData friendRecord;
    friendRecord.coin = 1234.9;
    root->friendDt = friendRecord;
    // The fraction is cut off, not rounded: 1234.9 reads as 1234.
    EXPECT_EQ(watcher->GetCounter(), 1234);
    root->friendDt.reset();
    // With no friend loaded the counter returns its own reference, so there is no difference to
    // float.
    EXPECT_EQ(watcher->GetCounter(), watcher->refCount);

    root->hasInitialized = false;
    Record()->coin = 99;
    Make(ExtraCoinsWatcher::Countertype::Coins, 0);
    Watch(0.5f);
    EXPECT_EQ(label->text, "");
    // The reference stays at 0 although the record holds 99, so nothing was read before set-up.
    EXPECT_EQ(watcher->refCount, 0);
}

class ChargeWatcherTest : public SpinScene {
protected:
    ChargeWatcher* watcher = nullptr;

    void SetUp() override {
        SpinScene::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // checked here before the runtime is used.
        if (HasFatalFailure()) return;
        runtime.Build([&] {
            Engine::Node* attack = runtime.CreateNode("BeAttackFriendWnd");
            auto* wnd = attack->AddComponent<BeAttackFriendWnd>();
            watcher = runtime.CreateNode("ChargeWatcher")->AddComponent<ChargeWatcher>();
            watcher->beAttackFriendWnd = wnd;
        });
    }

    // Raids are counted by the start of their log line, so these tests depend on that wording. The
    // count covers everything since the capture was made, which is why a capture is created before
    // the first step.
    int Raids(const Engine::LogCapture& log) const {
        int raids = 0;
        for (const Engine::LogLine& line : log.Lines())
            raids += line.text.starts_with("BeAttackFriendWnd.AttackRandomFriend");
        return raids;
    }
};

TEST_F(ChargeWatcherTest, EveryRiseStartsOneRaidAndTheFirstReadingIsSilent) {
    Engine::LogCapture log(runtime.GetLog());
    struct Step {
        int charge;
        int raids;  // so far
    };
    // The first 5 is only recorded. A jump from 5 to 7 is one raid and not two, and 8 brings the
    // second. The fall to 6 starts none but is recorded, so the 7 after it is a rise again and
    // brings the third.
    const Step steps[] = {{5, 0}, {5, 0}, {7, 1}, {8, 2}, {8, 2}, {6, 2}, {7, 3}};
    for (const Step& s : steps) {
        Record()->charge = s.charge;
        runtime.Step(0.02f);
        EXPECT_EQ(Raids(log), s.raids) << "at " << s.charge;
        EXPECT_EQ(watcher->lastRecordedCharges, s.charge);
    }
}

// Another player signing in later in the run brings their own count: no rise, no raid.
TEST_F(ChargeWatcherTest, AnotherPlayersCountIsTakenSilently) {
    Engine::LogCapture log(runtime.GetLog());
    Record()->charge = 1;
    runtime.Step(0.02f);
    // Id and charge change before the same step. Going from 1 to 4 would be a rise if the count
    // still belonged to the first player.
    Record()->playerId = "someone-else";
    Record()->charge = 4;
    runtime.Step(0.02f);
    EXPECT_EQ(Raids(log), 0);
    Record()->charge = 5;
    runtime.Step(0.02f);
    EXPECT_EQ(Raids(log), 1) << "a rise of the new player's own count still raids";
}

TEST_F(ChargeWatcherTest, NothingBeforeSetUp) {
    Engine::LogCapture log(runtime.GetLog());
    root->hasInitialized = false;
    Record()->charge = 3;
    runtime.Step(0.02f);
    Record()->charge = 4;
    runtime.Step(0.02f);
    EXPECT_EQ(Raids(log), 0);
    // Still the value from before any reading: neither 3 nor 4 was recorded while the flag was
    // off.
    EXPECT_EQ(watcher->lastRecordedCharges, -1);
}

}  // namespace
}  // namespace SpinTests
