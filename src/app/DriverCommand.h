#pragma once
// One line of a driver script, parsed. Execution lives in Driver.
#include <optional>
#include <string>

namespace App {

enum class DriverVerb {
    Frames,
    Wait,
    Press,
    Type,
    Key,
    Text,
    Active,
    Drawn,
    Tips,
    Buttons,
    Db,
    Prefs,
    Clock,
    Pause,
    Resume,
    Screenshot,
    Quit,
    Click,
    DoubleClick,
    Drag,
    Befriend,
    Raid,
    Camera,
    Where,
};

// A point of the canvas as a script names it: 1080 x 1920 units, 0 0 at the top left (a
// screenshot's pixel at its default size is two units).
struct DriverPoint {
    float x = 0;
    float y = 0;
};

struct DriverCommand {
    DriverVerb verb = DriverVerb::Frames;
    int count = 0;       // frames N, press's K, raid's coins
    double seconds = 0;  // wait, clock, drag
    DriverPoint from;    // click, doubleclick, drag
    DriverPoint to;      // drag
    std::string target;  // operation, handler, key name, path, preference key, file
    std::string text;    // type's text (rest of the line)
};

inline constexpr double DefaultDragSeconds = 0.5;

struct ParsedLine {
    std::optional<DriverCommand> command;  // none for blank lines and comments
    std::string error;                     // set when the line is not a valid command
};

// Blank lines and lines starting with '#' carry no command.
ParsedLine ParseDriverLine(const std::string& line);

}  // namespace App
