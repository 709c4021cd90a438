#pragma once
// The one place the page's way to its backend is chosen: the game installs whatever this
// returns, the browser transport against the server that served the page.
#include <filesystem>
#include <memory>
#include <string>

#include "cloud/Backend.h"

struct GameSettings;

namespace Engine {
class CompletionQueue;
class Log;
}  // namespace Engine

namespace Web {

// Every completion of the backend returned goes through `queue`; the kept session and the
// unsent writes live in `profileFolder`. None, with `error`, when the page cannot have one.
std::unique_ptr<Cloud::Backend> OpenPageBackend(const GameSettings& settings,
                                                const std::filesystem::path& profileFolder,
                                                Engine::CompletionQueue& queue, Engine::Log& log, std::string& error);

}  // namespace Web
