/*
 * Turns one line of a driver script into a DriverCommand, or into an error text that tells the
 * script's writer what went wrong. The line is trimmed, its first word picks a verb from a table,
 * and a switch on that verb checks the arguments and fills the fields the verb uses. Commands with
 * a fixed argument count work on blank-separated words, while those taking names, paths or text
 * keep the rest of the line as written. Nothing is run here, and no line affects the parsing of
 * the next.
 */
#include "app/DriverCommand.h"

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

namespace App {
namespace {

// Counts '\r' as blank, so a script with Windows line endings parses like any other. The npos test
// has to come first: substr with npos as its start would throw on text that is all blanks.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// from_chars stops at the first character it cannot use and still reports success, so "10x" is
// caught only by comparing `end` with the end of the word. An empty word, a leading '+' and a
// value too big for int are refused as well.
std::optional<int> ParseCount(const std::string& word) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value < 0) return std::nullopt;
    return value;
}

// Longer spans would step the game for hours, or move the clock past what records hold.
constexpr double maxWaitSeconds = 24 * 3600;
// Comes to 3153600000, the figure quoted in the clock error below, so the two must change
// together. Starting with 100.0 keeps the whole product in double; it would overflow a 32-bit int.
constexpr double maxClockSeconds = 100.0 * 365 * 24 * 3600;

// Accepts 0 to `most`, both included. from_chars also reads "inf" and "nan", and a NaN would pass
// both range comparisons, so the isfinite test is needed.
std::optional<double> ParseSeconds(const std::string& word, double most) {
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value) || value < 0 ||
        value > most) {
        return std::nullopt;
    }
    return value;
}

// The lookup is case-sensitive: "Wait" is an unknown command. A new verb needs an entry here and a
// case in the switch of ParseDriverLine.
const std::map<std::string, DriverVerb>& Verbs() {
    static const std::map<std::string, DriverVerb> verbs = {
        {"frames", DriverVerb::Frames},
        {"wait", DriverVerb::Wait},
        {"press", DriverVerb::Press},
        {"type", DriverVerb::Type},
        {"key", DriverVerb::Key},
        {"text", DriverVerb::Text},
        {"active", DriverVerb::Active},
        {"drawn", DriverVerb::Drawn},
        {"tips", DriverVerb::Tips},
        {"buttons", DriverVerb::Buttons},
        {"db", DriverVerb::Db},
        {"prefs", DriverVerb::Prefs},
        {"clock", DriverVerb::Clock},
        {"pause", DriverVerb::Pause},
        {"resume", DriverVerb::Resume},
        {"screenshot", DriverVerb::Screenshot},
        {"quit", DriverVerb::Quit},
        {"click", DriverVerb::Click},
        {"doubleclick", DriverVerb::DoubleClick},
        {"drag", DriverVerb::Drag},
        {"befriend", DriverVerb::Befriend},
        {"raid", DriverVerb::Raid},
        {"camera", DriverVerb::Camera},
        {"where", DriverVerb::Where},
    };
    return verbs;
}

// Negative values pass, unlike in ParseSeconds, so a script may name a point outside the canvas.
std::optional<float> ParseCoordinate(const std::string& word) {
    float value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// All of `words` as numbers, or none when one is not a number.
std::optional<std::vector<float>> ParseNumbers(const std::string& rest) {
    // Blank input gives an empty list rather than none, so callers must check the size too.
    std::istringstream in(rest);
    std::vector<float> numbers;
    std::string word;
    while (in >> word) {
        const auto value = ParseCoordinate(word);
        if (!value) return std::nullopt;
        numbers.push_back(*value);
    }
    return numbers;
}

// Fail and Ok each set one half of ParsedLine; a result with both halves empty is the third
// outcome, a line with nothing to run.
ParsedLine Fail(std::string why) { return ParsedLine{std::nullopt, std::move(why)}; }

ParsedLine Ok(DriverCommand command) { return ParsedLine{std::move(command), ""}; }

}  // namespace

ParsedLine ParseDriverLine(const std::string& rawLine) {
    const std::string line = Trim(rawLine);
    // A '#' starts a comment only as the first non-blank character; further along it belongs to
    // the arguments.
    if (line.empty() || line[0] == '#') return {};

    const auto space = line.find_first_of(" \t");
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : Trim(line.substr(space));
    const auto verb = Verbs().find(word);
    if (verb == Verbs().end()) return Fail("unknown command '" + word + "'");

    DriverCommand command;
    command.verb = verb->second;
    std::istringstream words(rest);
    std::string first, second, extra;
    // Words that are not there stay empty, so empty() below means "argument absent". A fourth word
    // is not looked at, but it cannot occur without `extra` being set.
    words >> first >> second >> extra;

    switch (command.verb) {
        case DriverVerb::Frames: {
            const auto count = ParseCount(first);
            // Testing `second` is enough to refuse any surplus, and a missing count already fails
            // in ParseCount.
            if (!count || !second.empty()) return Fail("frames takes one whole number, e.g. 'frames 10'");
            command.count = *count;
            return Ok(command);
        }
        case DriverVerb::Wait: {
            const auto seconds = ParseSeconds(first, maxWaitSeconds);
            if (!seconds || !second.empty()) {
                return Fail("wait takes seconds of game time from 0 to 86400, e.g. 'wait 2.5'");
            }
            command.seconds = *seconds;
            return Ok(command);
        }
        case DriverVerb::Clock: {
            // The plus sign is required: "+3600" is cut to "3600" and gives 3600 seconds, while
            // "3600" and a lone "+" are refused. "+-5" is refused too, since ParseSeconds takes no
            // negative value.
            const auto seconds =
                first.size() > 1 && first[0] == '+' ? ParseSeconds(first.substr(1), maxClockSeconds) : std::nullopt;
            if (!seconds || !second.empty()) {
                return Fail("clock takes +SECONDS, at most 100 years (3153600000), e.g. 'clock +3600'");
            }
            command.seconds = *seconds;
            return Ok(command);
        }
        case DriverVerb::Press: {
            if (first.empty() || !extra.empty())
                return Fail("press takes an operation and an optional index, e.g. 'press GuestLogin 0'");
            command.target = first;
            // Without an index the count keeps its default, so "press GuestLogin" means the same
            // as "press GuestLogin 0".
            if (!second.empty()) {
                const auto index = ParseCount(second);
                if (!index) return Fail("press's index must be a whole number from 0");
                command.count = *index;
            }
            return Ok(command);
        }
        case DriverVerb::Type: {
            if (first.empty()) return Fail("type takes a handler and the text, e.g. 'type InputBoxChanged a@b.c'");
            command.target = first;
            // Cuts the text out of `rest` instead of using the split words, so blanks inside it
            // survive: "type Box a  b" gives the text "a  b" with both spaces. A handler alone is
            // valid and gives empty text.
            const auto afterHandler = rest.find_first_of(" \t");
            command.text = afterHandler == std::string::npos ? "" : Trim(rest.substr(afterHandler));
            return Ok(command);
        }
        case DriverVerb::Befriend: {
            // A name may have blanks ("Guest 4821"): the rest of the line is the name.
            if (first.empty()) return Fail("befriend takes the friend's player name, e.g. 'befriend a@b.c'");
            command.target = Trim(rest);
            return Ok(command);
        }
        case DriverVerb::Raid: {
            // The slot is mandatory, unlike press's index: when it is absent, ParseCount gets an
            // empty word and fails.
            const auto slot = ParseCount(second);
            if (first.empty() || !slot || !extra.empty())
                return Fail("raid takes a friend's id and the building hit, e.g. 'raid ID 0'");
            command.target = first;
            command.count = *slot;
            return Ok(command);
        }
        case DriverVerb::Key:
        case DriverVerb::Text:
        case DriverVerb::Active:
        case DriverVerb::Drawn:
        case DriverVerb::Db:
        case DriverVerb::Prefs:
        case DriverVerb::Where:
        case DriverVerb::Screenshot: {
            if (rest.empty()) return Fail(word + " takes one argument");
            // Paths and file names may hold spaces ("Tutorial Images/..."), so the rest of the line counts.
            command.target = rest;
            return Ok(command);
        }
        case DriverVerb::Click:
        case DriverVerb::DoubleClick: {
            const auto numbers = ParseNumbers(rest);
            if (!numbers || numbers->size() != 2)
                return Fail(word + " takes a canvas point, e.g. '" + word + " 540 960'");
            command.from = {(*numbers)[0], (*numbers)[1]};
            return Ok(command);
        }
        case DriverVerb::Drag: {
            // Reads `rest` because a drag has up to five numbers and the split above keeps three
            // words. "540 1200 540 600 0.5" gives from (540, 1200), to (540, 600) and 0.5 seconds;
            // with four numbers the default duration applies.
            const auto numbers = ParseNumbers(rest);
            if (!numbers || numbers->size() < 4 || numbers->size() > 5 || (numbers->size() == 5 && (*numbers)[4] < 0))
                return Fail("drag takes two canvas points and optional seconds, e.g. 'drag 540 1200 540 600 0.5'");
            command.from = {(*numbers)[0], (*numbers)[1]};
            command.to = {(*numbers)[2], (*numbers)[3]};
            command.seconds = numbers->size() == 5 ? (*numbers)[4] : DefaultDragSeconds;
            return Ok(command);
        }
        case DriverVerb::Tips:
        case DriverVerb::Buttons:
        case DriverVerb::Pause:
        case DriverVerb::Resume:
        case DriverVerb::Quit:
        case DriverVerb::Camera:
            if (!rest.empty()) return Fail(word + " takes no argument");
            return Ok(command);
    }
    // Every verb's case returns, so this is reached only if a verb is added without one.
    return Fail("unknown command '" + word + "'");
}

}  // namespace App
