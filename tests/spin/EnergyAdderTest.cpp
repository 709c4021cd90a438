// Energy regrowth: the clock, the store and restore around absences, and the stored moment.
#include "spin/EnergyAdder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "SpinFixture.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Text.h"
#include "spin/LocalTimeStamp.h"

namespace SpinTests {
namespace {

// A test here first sets the record's energy and, where it needs an absence, writes the stored
// pair with Left. MakeAdder comes after that, because the adder reads the preferences when it
// restores, and values written later would miss that restore.
class EnergyAdderTest : public SpinScene {
protected:
    EnergyAdder* adder = nullptr;
    Engine::Text* clock = nullptr;

    Engine::Prefs& Prefs() { return runtime.GetPrefs(); }

    // What an earlier run left: the clock's time left and when it left, `ago` seconds back.
    void Left(float timeLeft, double ago) {
        Prefs().SetFloat(EnergyAdder::TimeOnExitKey, timeLeft);
        // The moment is Now minus `ago`, so a negative `ago` puts it in the future: -1200 stands
        // for a device clock set back by 20 minutes.
        Prefs().SetString(EnergyAdder::SysStringKey, Spin::EncodeLocalTimeStamp(Now - ago));
    }

    // Made outside a build, so it wakes at once and restores on its first frame.
    void MakeAdder() {
        Engine::Node* node = runtime.CreateNode("EnergyClock");
        clock = node->AddComponent<Engine::Text>();
        adder = node->AddComponent<EnergyAdder>();
        // The adder wakes inside AddComponent, before this assignment, so the game root has to be
        // in place by the first frame or a direct GetTime.
        adder->gameRoot = root;
    }

    void Energy(int value) {
        Record()->energy = value;
        // The energy bar is not in this test: nothing pulls the value to the cap but AddEnergy.
    }
};

TEST_F(EnergyAdderTest, ComingBackCreditsWholeIntervalsAwayAndSetsTheClock) {
    struct Case {
        const char* name;
        float timeLeft;
        double away;
        int credited;    // at the restore
        float clock;     // the restore's clock
        int afterFrame;  // energy after one more frame
    };
    // Credits are the whole 600 s intervals within the time away, whatever the clock had left, and
    // the clock falls by the full time away. For 300 s left and 700 s away that is 700 / 600 = 1
    // credit and a clock of 300 - 700 = -400. The next frame finds it below 0 and adds one more,
    // so 5 becomes 6, then 7. With 200 s away there is no whole interval and the clock stops at
    // 100, so the frame adds nothing.
    const Case cases[] = {
        // The clock runs below 0: the next frame gives one more unit and a fresh interval.
        {"300 s left, 700 s away", 300, 700, 1, -400, 7},
        {"300 s left, 200 s away", 300, 200, 0, 100, 5},
        {"600 s left, 1800 s away", 600, 1800, 3, -1200, 9},
        // A clock set back 20 minutes is no time away: nothing is taken.
        {"clock set back", 300, -1200, 0, 300, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Energy(5);
        Left(c.timeLeft, c.away);
        MakeAdder();
        // GetTime is called directly to see the restore apart from the frame's own unit. The frame
        // that follows must not restore again, or 1800 s away would credit its 3 units twice and
        // end above 9.
        adder->GetTime();
        EXPECT_EQ(adder->count, c.credited);
        EXPECT_EQ(Record()->energy, 5 + c.credited);
        EXPECT_FLOAT_EQ(adder->timer.timeLeft, c.clock);
        runtime.Step(0.02f);
        EXPECT_EQ(Record()->energy, c.afterFrame);
        // The cases share one record, so the old adder is destroyed and a frame run before the
        // next is made; two adders would both add to the same energy.
        runtime.Destroy(adder->GetNode());
        runtime.Step(0.02f);
    }
}

TEST_F(EnergyAdderTest, TheFirstFrameRestoresAndTheLogSaysWhatWasCredited) {
    Engine::LogCapture log(runtime.GetLog());
    Energy(5);
    Left(300, 700);
    MakeAdder();
    runtime.Step(0.02f);
    // The log counts the restore's single credit, not the further unit that the same frame adds
    // when it finds the clock at -400. Energy therefore rises by 2 while the line says 1.
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "time remaining 1"));
    EXPECT_EQ(Record()->energy, 7);
    EXPECT_EQ(clock->text, "10:00");
    Settle();
    EXPECT_EQ(Stored().energy, 7);
}

TEST_F(EnergyAdderTest, AFirstStartWithNothingStoredGivesOneUnitOnTheFirstFrameBelowTheCap) {
    Energy(5);
    MakeAdder();
    adder->GetTime();
    // With no stored time the clock starts at 0, which by itself gives nothing. The frame takes it
    // below 0, adds the unit and sets exactly 600: the 0.02 s of overshoot is not carried over.
    EXPECT_EQ(adder->timer.timeLeft, 0);
    EXPECT_EQ(Record()->energy, 5);
    runtime.Step(0.02f);
    EXPECT_EQ(Record()->energy, 6);
    EXPECT_EQ(adder->timer.timeLeft, 600);
}

TEST_F(EnergyAdderTest, UnreadableStoresCreditNothing) {
    struct Case {
        const char* name;
        std::optional<float> timeLeft;
        std::optional<std::string> moment;
        float clock;
    };
    // A missing or unreadable moment gives no credit but leaves the stored time in use, so the
    // clock still reads 250. The last text, without its final letter, decodes to the Unix epoch; a
    // reader that stopped at the letter would count the absence from there.
    const Case cases[] = {
        {"only the time left", 250, std::nullopt, 250},
        {"a moment that is no number", 250, "yesterday", 250},
        {"a moment with trailing text", 250, "-8602016068854775808s", 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preferences outlast the adder, so both keys are cleared to keep one case's moment out of
        // the next.
        Prefs().DeleteKey(EnergyAdder::TimeOnExitKey);
        Prefs().DeleteKey(EnergyAdder::SysStringKey);
        if (c.timeLeft) Prefs().SetFloat(EnergyAdder::TimeOnExitKey, *c.timeLeft);
        if (c.moment) Prefs().SetString(EnergyAdder::SysStringKey, *c.moment);
        Energy(5);
        MakeAdder();
        adder->GetTime();
        EXPECT_EQ(Record()->energy, 5);
        EXPECT_EQ(adder->timer.timeLeft, c.clock);
        runtime.Destroy(adder->GetNode());
        runtime.Step(0.02f);
    }
}

TEST_F(EnergyAdderTest, AtTheCapTheClockReadsFullAndNothingIsAddedHoweverLongItRuns) {
    Energy(10);
    MakeAdder();
    // Thirty steps of 100 s are 3000 s, enough for five intervals if the clock ran at the cap.
    for (int i = 0; i < 30; ++i) runtime.Step(100);
    EXPECT_EQ(clock->text, "Full");
    EXPECT_EQ(Record()->energy, 10);
    EXPECT_EQ(adder->count, 0);
}

TEST_F(EnergyAdderTest, CreditsForAnAbsenceStopAtTheCap) {
    Energy(4);
    Left(300, 2.0 * 24 * 3600);
    MakeAdder();
    adder->GetTime();
    // Two days are 172800 s, or 288 intervals of 600 s. The count keeps them all although only 6
    // units fit between 4 and the cap of 10; a frame at the cap then sets it back to 0.
    EXPECT_EQ(adder->count, 288);
    EXPECT_EQ(Record()->energy, 10);
    runtime.Step(0.02f);
    EXPECT_EQ(clock->text, "Full");
    EXPECT_EQ(adder->count, 0);
}

TEST_F(EnergyAdderTest, TheFirstUnitSpentAfterComingBackFullTakesAWholeInterval) {
    struct Case {
        const char* name;
        bool stored;
    };
    // Either restore leaves the clock at 0 or below; held at the cap it is a whole interval.
    for (const Case& c : {Case{"nothing stored", false}, Case{"a long absence", true}}) {
        SCOPED_TRACE(c.name);
        Prefs().DeleteKey(EnergyAdder::TimeOnExitKey);
        Prefs().DeleteKey(EnergyAdder::SysStringKey);
        if (c.stored) Left(300, 5000);
        Energy(10);
        MakeAdder();
        runtime.Step(0.02f);
        EXPECT_EQ(clock->text, "Full");
        // Were the clock still at 0 or below, the next frame would hand the spent unit straight
        // back. Held at 600 it reads 599.98 after the frame, shown as 9:59, and energy stays at 9.
        root->AddEnergy(-1);
        runtime.Step(0.02f);
        EXPECT_EQ(Record()->energy, 9);
        EXPECT_EQ(clock->text, "9:59");
        runtime.Destroy(adder->GetNode());
        runtime.Step(0.02f);
    }
}

TEST_F(EnergyAdderTest, RegrowsOneUnitPerIntervalOfPlay) {
    Energy(8);
    Left(600, 0);
    MakeAdder();
    runtime.Step(0.02f);
    EXPECT_EQ(clock->text, "9:59");
    // The first frame leaves 599.98 s, and 599 steps of one second leave 0.98, still short of a
    // unit. The next step goes to -0.02, which adds it and starts again at 600.
    for (int i = 0; i < 599; ++i) runtime.Step(1);
    EXPECT_EQ(Record()->energy, 8);
    runtime.Step(1);
    EXPECT_EQ(Record()->energy, 9);
    EXPECT_EQ(clock->text, "10:00");
}

TEST_F(EnergyAdderTest, StoringWritesTheClockAndTheMomentAsALocalTimeNumber) {
    Energy(5);
    Left(300, 200);
    MakeAdder();
    runtime.Step(0.5f);
    runtime.NotifyQuit();
    // The first frame restores 300 - 200 = 100 s and then takes off its own 0.5 s.
    EXPECT_FLOAT_EQ(Prefs().GetFloat(EnergyAdder::TimeOnExitKey), 99.5f);
    const std::string moment = Prefs().GetString(EnergyAdder::SysStringKey);
    ASSERT_FALSE(moment.empty());
    EXPECT_EQ(moment.front(), '-');
    const std::optional<double> read = Spin::DecodeLocalTimeStamp(moment);
    ASSERT_TRUE(read);
    EXPECT_DOUBLE_EQ(*read, Now);
}

TEST_F(EnergyAdderTest, APauseCreditsItsTimeAwayOnceWhateverNotificationsComeBack) {
    Energy(5);
    Left(300, 0);
    MakeAdder();
    runtime.Step(0.02f);
    runtime.NotifyFocus(false);
    runtime.NotifyPause(true);
    // Frames that still run while away do not count on top of the time away.
    for (int i = 0; i < 50; ++i) runtime.Step(1);
    EXPECT_EQ(Record()->energy, 5);
    runtime.GetClock().Advance(700);
    runtime.NotifyPause(false);
    runtime.NotifyFocus(true);
    // Resuming and regaining focus both report the return, but the 700 s are credited once: one
    // whole interval. The clock is then below 0, so the next frame adds the second unit. A later
    // focus notice with no departure before it adds nothing.
    EXPECT_EQ(adder->count, 1);
    EXPECT_EQ(Record()->energy, 6);
    runtime.Step(0.02f);
    EXPECT_EQ(Record()->energy, 7);
    runtime.NotifyFocus(true);
    runtime.Step(0.02f);
    EXPECT_EQ(Record()->energy, 7);
}

TEST_F(EnergyAdderTest, IdleUntilTheGameRootIsSetUp) {
    // The fixture's set-up marks the root as initialized, so that is undone here. With the root
    // ready, the first frame would raise 5 to 6 and write the clock's text.
    root->hasInitialized = false;
    Energy(5);
    MakeAdder();
    for (int i = 0; i < 10; ++i) runtime.Step(0.1f);
    EXPECT_EQ(Record()->energy, 5);
    EXPECT_EQ(clock->text, "");
}

TEST(EnergyClockText, MinutesAndTwoDigitSeconds) {
    struct Case {
        float left;
        const char* shown;
    };
    // Seconds are cut, not rounded, and minutes run past 59 without turning into hours. A negative
    // clock reads 0:00, which matters because a restore can leave it at -400.
    const Case cases[] = {{599.98f, "9:59"}, {600, "10:00"},  {61.5f, "1:01"}, {59.99f, "0:59"},
                          {0, "0:00"},       {3600, "60:00"}, {-5, "0:00"}};
    for (const Case& c : cases) EXPECT_EQ(EnergyAdder::ClockText(c.left), c.shown) << c.left;
}

TEST(LocalTimeStamp, TicksOfUtcSinceYearOneWithTheLocalKind) {
    // The epoch is 621355968000000000 ticks of 100 ns after the start of year one. The local kind
    // sets the top bit, which in a signed 64-bit number subtracts 2^63 and gives the negative
    // value here.
    EXPECT_EQ(Spin::EncodeLocalTimeStamp(0), "-8602016068854775808");
    EXPECT_EQ(Spin::DecodeLocalTimeStamp("-8602016068854775808"), 0.0);
    // Any kind: the low 62 bits are the ticks.
    EXPECT_EQ(Spin::DecodeLocalTimeStamp("621355968000000000"), 0.0);
    const double moment = 1700000000.25;
    EXPECT_DOUBLE_EQ(*Spin::DecodeLocalTimeStamp(Spin::EncodeLocalTimeStamp(moment)), moment);
    EXPECT_LT(Spin::LocalTimeBinary(moment), 0);
    // The whole text must be one integer that fits 64 bits: blanks, trailing letters, a lone sign,
    // a fraction or too many digits give no value.
    for (const char* bad : {"", "12a", " 5", "+", "99999999999999999999", "1.5"})
        EXPECT_FALSE(Spin::DecodeLocalTimeStamp(bad)) << '"' << bad << '"';
}

}  // namespace
}  // namespace SpinTests
