#pragma once
// One line of a driver script, parsed. Execution lives in Driver.
#include <optional>
#include <string>

namespace App {

enum class DriverVerb {
    Frames, Wait, Press, Type, Key, Text, Active, Tips, Db, Prefs, Clock, Pause, Resume, Screenshot, Quit,
    Befriend, Raid,
};

struct DriverCommand {
    DriverVerb verb = DriverVerb::Frames;
    int count = 0;          // frames N, press's K, raid's coins
    double seconds = 0;     // wait, clock
    std::string target;     // operation, handler, key name, path, preference key, file
    std::string text;       // type's text (rest of the line)
};

struct ParsedLine {
    std::optional<DriverCommand> command;  // none for blank lines and comments
    std::string error;                     // set when the line is not a valid command
};

// Blank lines and lines starting with '#' carry no command.
ParsedLine ParseDriverLine(const std::string& line);

}  // namespace App
