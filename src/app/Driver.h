#pragma once
// Runs driver scripts against a live runtime, as a player would play: it steps frames,
// presses buttons by the operation they are bound to, types into fields and reads back
// what is on screen. Each command prints at most one line.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/DriverCommand.h"

namespace Engine {
class Runtime;
}

namespace App {

enum class PointerEvent { Move, Down, Up };

struct DriverHooks {
    // JSON stored at a database path ("null" when nothing is); unset: the command fails.
    std::function<std::optional<std::string>(const std::string& path, std::string& error)> readDatabase;
    // Writes a PNG of the current frame; returns an error text, empty on success.
    std::function<std::string(const std::string& file)> screenshot;
    // Called before every stepped frame (headless runs let the backend catch up here).
    std::function<void()> beforeFrame;
    // Called after every stepped frame (the desktop front end draws here).
    std::function<void()> afterFrame;
    // The primary pointer at a screen point (origin bottom left); the front end routes it to
    // controls and the game as a window's pointer. Unset: it goes straight to the game's Input.
    std::function<void(PointerEvent, float x, float y)> pointer;
};

enum class DriverOutcome { Finished, Quit, Failed };

class Driver {
public:
    Driver(Engine::Runtime& runtime, float frameSeconds, DriverHooks hooks = {});

    // Runs every line; stops at quit or at the first command that cannot be carried out,
    // which is reported on `errors` as "line N: <why>".
    DriverOutcome Run(std::istream& script, std::ostream& output, std::ostream& errors);
    // One line of a script, numbered `lineNumber`; returns "line N: <why>" when it cannot be
    // carried out, empty otherwise (blank lines and comments included).
    std::string RunLine(const std::string& line, int lineNumber, std::ostream& output);
    // One command; returns the reason it failed, empty on success.
    std::string Execute(const DriverCommand& command, std::ostream& output);
    bool QuitRequested() const { return quit; }

    void StepFrame();

private:
    std::string Press(const std::string& operation, int index);
    std::string Type(const std::string& handler, const std::string& text);
    std::string Key(const std::string& name);
    std::string ShowText(const std::string& path, std::ostream& output);
    std::string ShowActive(const std::string& path, std::ostream& output);
    // Active, and its picture (if it has one) switched on: what a badge shows.
    std::string ShowDrawn(const std::string& path, std::ostream& output);
    std::string ShowTips(std::ostream& output);
    std::string ShowButtons(std::ostream& output);
    std::string Befriend(const std::string& playerName);
    std::string Raid(const std::string& friendId, int slot);
    std::string ShowDatabase(const std::string& path, std::ostream& output);
    std::string ShowPreference(const std::string& key, std::ostream& output);
    // The main camera's position and pitch, "X Y Z PITCH", followed by "moving" while a pan or
    // zoom of the village camera is under way.
    std::string ShowCamera(std::ostream& output);
    // The centre of a shown canvas node, in the script's canvas points: "X Y".
    std::string ShowWhere(const std::string& path, std::ostream& output);
    void Pointer(PointerEvent event, DriverPoint at);
    void Click(DriverPoint at);
    void Drag(DriverPoint from, DriverPoint to, double seconds);

    Engine::Runtime& runtime;
    float frameSeconds;
    DriverHooks hooks;
    bool quit = false;
};

}  // namespace App
