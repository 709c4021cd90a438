/*
 * Fills in a StaticSite for the console and one for the game: URL prefix, folder, security policy
 * and the message on how to start the server with that site.
 */
#include "server/ConsoleFiles.h"

namespace Server {

StaticSite ConsoleSite(const std::string& folder) {
    return StaticSite{"/console", folder, consoleSecurityPolicy,
                      "this server serves no console (start it with --console DIR)"};
}

StaticSite GameSite(const std::string& folder) {
    // The game's WebAssembly is several megabytes before compression.
    return StaticSite{"/play", folder, gameSecurityPolicy,
                      "this server serves no web build of the game (build it with scripts/play --web, or start "
                      "the server with --web DIR)",
                      64 * 1024 * 1024};
}

}  // namespace Server
