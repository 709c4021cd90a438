#include "app/DriverCommand.h"

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

namespace App {
namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<int> ParseCount(const std::string& word) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value < 0) return std::nullopt;
    return value;
}

std::optional<double> ParseSeconds(const std::string& word) {
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

const std::map<std::string, DriverVerb>& Verbs() {
    static const std::map<std::string, DriverVerb> verbs = {
        {"frames", DriverVerb::Frames}, {"wait", DriverVerb::Wait},       {"press", DriverVerb::Press},
        {"type", DriverVerb::Type},     {"key", DriverVerb::Key},         {"text", DriverVerb::Text},
        {"active", DriverVerb::Active}, {"tips", DriverVerb::Tips},       {"db", DriverVerb::Db},
        {"prefs", DriverVerb::Prefs},   {"clock", DriverVerb::Clock},     {"pause", DriverVerb::Pause},
        {"resume", DriverVerb::Resume}, {"screenshot", DriverVerb::Screenshot}, {"quit", DriverVerb::Quit},
        {"befriend", DriverVerb::Befriend}, {"raid", DriverVerb::Raid},
    };
    return verbs;
}

ParsedLine Fail(std::string why) { return ParsedLine{std::nullopt, std::move(why)}; }

ParsedLine Ok(DriverCommand command) { return ParsedLine{std::move(command), ""}; }

}  // namespace

ParsedLine ParseDriverLine(const std::string& rawLine) {
    const std::string line = Trim(rawLine);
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
    words >> first >> second >> extra;

    switch (command.verb) {
        case DriverVerb::Frames: {
            const auto count = ParseCount(first);
            if (!count || !second.empty()) return Fail("frames takes one whole number, e.g. 'frames 10'");
            command.count = *count;
            return Ok(command);
        }
        case DriverVerb::Wait: {
            const auto seconds = ParseSeconds(first);
            if (!seconds || !second.empty()) return Fail("wait takes seconds of game time, e.g. 'wait 2.5'");
            command.seconds = *seconds;
            return Ok(command);
        }
        case DriverVerb::Clock: {
            const auto seconds = first.size() > 1 && first[0] == '+' ? ParseSeconds(first.substr(1)) : std::nullopt;
            if (!seconds || !second.empty()) return Fail("clock takes +SECONDS, e.g. 'clock +3600'");
            command.seconds = *seconds;
            return Ok(command);
        }
        case DriverVerb::Press: {
            if (first.empty() || !extra.empty()) return Fail("press takes an operation and an optional index, e.g. 'press GuestLogin 0'");
            command.target = first;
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
            const auto afterHandler = rest.find_first_of(" \t");
            command.text = afterHandler == std::string::npos ? "" : Trim(rest.substr(afterHandler));
            return Ok(command);
        }
        case DriverVerb::Befriend: {
            if (first.empty() || !second.empty()) return Fail("befriend takes the friend's player name, e.g. 'befriend a@b.c'");
            command.target = first;
            return Ok(command);
        }
        case DriverVerb::Raid: {
            const auto coins = ParseCount(second);
            if (first.empty() || !coins || !extra.empty()) return Fail("raid takes a friend's id and the coins taken, e.g. 'raid ID 100'");
            command.target = first;
            command.count = *coins;
            return Ok(command);
        }
        case DriverVerb::Key: case DriverVerb::Text: case DriverVerb::Active: case DriverVerb::Db:
        case DriverVerb::Prefs: case DriverVerb::Screenshot: {
            if (rest.empty()) return Fail(word + " takes one argument");
            // Paths and file names may hold spaces ("Tutorial Images/..."), so the rest of the line counts.
            command.target = rest;
            return Ok(command);
        }
        case DriverVerb::Tips: case DriverVerb::Pause: case DriverVerb::Resume: case DriverVerb::Quit:
            if (!rest.empty()) return Fail(word + " takes no argument");
            return Ok(command);
    }
    return Fail("unknown command '" + word + "'");
}

}  // namespace App
