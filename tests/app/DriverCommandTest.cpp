/*
 * Pins down how one line of a driver script becomes a command, without running any game.
 * ParseDriverLine has three outcomes that the tests keep apart: a command with an empty error, an
 * error with no command, and neither for a line that asks for nothing. Each table test runs its
 * lines through the parser and labels failures with the line concerned.
 */
#include "app/DriverCommand.h"

#include <gtest/gtest.h>

namespace App {
namespace {

// Fields that a verb does not use must keep their zero or empty value, so each row also checks
// that nothing leaks into a neighbouring field.
TEST(DriverCommandTest, ParsesEveryVerb) {
    struct Case {
        const char* line;
        DriverVerb verb;
        int count;
        double seconds;
        const char* target;
        const char* text;
    };
    // For press, count is the optional index after the name and is 0 when left out. Node paths and
    // file names take the rest of the line, so "Coin Text" needs no quotes. For type, blanks
    // inside the text stay while those around it go: "  a b  c " gives "a b  c". The seconds field
    // serves both wait and clock.
    const Case cases[] = {
        {"frames 12", DriverVerb::Frames, 12, 0, "", ""},
        {"wait 2.5", DriverVerb::Wait, 0, 2.5, "", ""},
        {"press GuestLogin", DriverVerb::Press, 0, 0, "GuestLogin", ""},
        {"press BtnAddLevel 3", DriverVerb::Press, 3, 0, "BtnAddLevel", ""},
        {"type InputBoxChanged  a b  c ", DriverVerb::Type, 0, 0, "InputBoxChanged", "a b  c"},
        {"type InputBoxChanged", DriverVerb::Type, 0, 0, "InputBoxChanged", ""},
        {"key BackQuote", DriverVerb::Key, 0, 0, "BackQuote", ""},
        {"text GameRoot/Canvas/Coin Text", DriverVerb::Text, 0, 0, "GameRoot/Canvas/Coin Text", ""},
        {"active Canvas/SignIn", DriverVerb::Active, 0, 0, "Canvas/SignIn", ""},
        {"drawn Canvas/MainCity/BtnMailbox/Badge", DriverVerb::Drawn, 0, 0, "Canvas/MainCity/BtnMailbox/Badge", ""},
        {"tips", DriverVerb::Tips, 0, 0, "", ""},
        {"buttons", DriverVerb::Buttons, 0, 0, "", ""},
        {"db PlayerData/u1", DriverVerb::Db, 0, 0, "PlayerData/u1", ""},
        {"prefs playerId", DriverVerb::Prefs, 0, 0, "playerId", ""},
        {"clock +3600", DriverVerb::Clock, 0, 3600, "", ""},
        {"pause", DriverVerb::Pause, 0, 0, "", ""},
        {"resume", DriverVerb::Resume, 0, 0, "", ""},
        {"screenshot /tmp/a b.png", DriverVerb::Screenshot, 0, 0, "/tmp/a b.png", ""},
        {"  quit  ", DriverVerb::Quit, 0, 0, "", ""},
        {"camera", DriverVerb::Camera, 0, 0, "", ""},
        {"where GameRoot/Canvas/ShopWnd/Board/ShopCtt/0 Farm", DriverVerb::Where, 0, 0,
         "GameRoot/Canvas/ShopWnd/Board/ShopCtt/0 Farm", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedLine parsed = ParseDriverLine(c.line);
        // The parser's own message is printed on failure, and the assertions stop the test before
        // an absent command is dereferenced.
        ASSERT_TRUE(parsed.error.empty()) << parsed.error;
        ASSERT_TRUE(parsed.command);
        EXPECT_EQ(parsed.command->verb, c.verb);
        EXPECT_EQ(parsed.command->count, c.count);
        EXPECT_DOUBLE_EQ(parsed.command->seconds, c.seconds);
        EXPECT_EQ(parsed.command->target, c.target);
        EXPECT_EQ(parsed.command->text, c.text);
    }
}

// Coordinates may be fractional or negative, since a point can lie off the canvas. Four numbers
// make a drag of DefaultDragSeconds, and a fifth replaces that duration.
TEST(DriverCommandTest, PointerCommandsTakeCanvasPointsAndDragOptionalSeconds) {
    struct Case {
        const char* line;
        DriverVerb verb;
        DriverPoint from, to;
        double seconds;
    };
    const Case cases[] = {
        {"click 540 960", DriverVerb::Click, {540, 960}, {}, 0},
        {"doubleclick 10.5 -3", DriverVerb::DoubleClick, {10.5f, -3}, {}, 0},
        {"drag 540 1200 100 600", DriverVerb::Drag, {540, 1200}, {100, 600}, DefaultDragSeconds},
        {"drag 0 0 1080 1920 3", DriverVerb::Drag, {0, 0}, {1080, 1920}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedLine parsed = ParseDriverLine(c.line);
        ASSERT_TRUE(parsed.command) << parsed.error;
        EXPECT_EQ(parsed.command->verb, c.verb);
        EXPECT_FLOAT_EQ(parsed.command->from.x, c.from.x);
        EXPECT_FLOAT_EQ(parsed.command->from.y, c.from.y);
        EXPECT_FLOAT_EQ(parsed.command->to.x, c.to.x);
        EXPECT_FLOAT_EQ(parsed.command->to.y, c.to.y);
        EXPECT_DOUBLE_EQ(parsed.command->seconds, c.seconds);
    }
}

// Such lines must not count as errors, or a script could hold no notes or blank lines. Blanks
// ahead of the # do not matter.
TEST(DriverCommandTest, BlankLinesAndCommentsCarryNoCommand) {
    for (const char* line : {"", "   ", "# a comment", "\t# indented"}) {
        const ParsedLine parsed = ParseDriverLine(line);
        EXPECT_FALSE(parsed.command) << line;
        EXPECT_TRUE(parsed.error.empty()) << line;
    }
}

// Beyond unknown verbs and wrong argument counts, the rows cover numbers that a lenient reader
// would let through: "2x" has a valid start, 99999999999 does not fit 32 bits, and "nan" is a word
// that standard number parsing accepts. Verbs are case-sensitive, clock needs its plus sign, and a
// wait of 86401 is one second more than a day. A drag's duration may not be negative, though its
// coordinates may.
TEST(DriverCommandTest, RejectsMalformedLines) {
    for (const char* line : {"jump 3",        "frames",       "frames -1",        "frames 2x",
                             "frames 1 2",    "wait soon",    "wait -1",          "clock 3600",
                             "clock +",       "press",        "press A -1",       "press A 1 2",
                             "text",          "tips now",     "buttons all",      "quit now",
                             "camera 1",      "where",        "Frames 3",         "wait 1e300",
                             "wait 86401",    "clock +1e300", "clock +4e9",       "frames 99999999999",
                             "click",         "click 1",      "click 1 2 3",      "click a b",
                             "doubleclick 5", "drag 1 2 3",   "drag 1 2 3 4 5 6", "drag 1 2 3 4 -1",
                             "drag 1 2 x 4",  "click nan 2"}) {
        const ParsedLine parsed = ParseDriverLine(line);
        EXPECT_FALSE(parsed.command) << line;
        EXPECT_FALSE(parsed.error.empty()) << line;
    }
}

}  // namespace
}  // namespace App
