#pragma once
// The one place the page's way to its backend is chosen: the game installs whatever this
// returns. Until the browser's transport exists (fetch and event streams against the server
// that served the page, on the frame thread alone) it is NoServerBackend, and the game runs
// as with the network down: it starts on its sign-in form, and a sign-in fails with a tip.
#include <memory>
#include <string>

#include "cloud/Backend.h"

struct GameSettings;

namespace Engine {
class CompletionQueue;
class Log;
}  // namespace Engine

namespace Web {

// Every completion of the backend returned goes through `queue`; none, with `error`, when
// the page cannot have one.
std::unique_ptr<Cloud::Backend> OpenPageBackend(const GameSettings& settings, Engine::CompletionQueue& queue,
                                                Engine::Log& log, std::string& error);

}  // namespace Web
