/*
 * Sends a singleton's messages to the game log, as information or as a warning.
 */
#include "framework/StageSingleton.h"

#include "engine/GameLog.h"

namespace Lumenkit {

void SingletonInfo(const std::string& text) { Engine::GameLog().Info(text); }
void SingletonWarning(const std::string& text) { Engine::GameLog().Warning(text); }

}  // namespace Lumenkit
