#pragma once
// Everything the game adds to a bare engine: templates, scenes, the backend connection.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/GameOptions.h"
#include "app/GameScenes.h"

namespace Engine {
class Runtime;
}

namespace App {

// What the game installed; kept alive for the whole run.
class GameSession {
public:
    virtual ~GameSession() = default;
    // JSON stored at a database path, read as the operator would ("null" when empty), after
    // every request the game has made so far.
    virtual std::optional<std::string> ReadDatabase(const std::string& path, std::string& error) = 0;
    // Waits until the backend has carried out every request made so far. Headless frames run
    // far faster than game time says; settling before each one keeps "wait 3" at three
    // seconds of play for the requests too, and makes runs repeat.
    virtual void Settle() = 0;
};

// Registers the game's templates and scenes and connects the backend; returns the session,
// or none with `error` set when the game cannot start (unreadable settings, database).
std::unique_ptr<GameSession> InstallGame(Engine::Runtime& runtime, const GameOptions& options, std::string& error);

}  // namespace App
