// Addresses opened by the browser, in a tab of their own that cannot reach back to the game.
#include <emscripten/emscripten.h>

#include "engine/App.h"

namespace Engine {

namespace {

// clang-format off
EM_JS(void, MvOpenAddress, (const char* address), {
    window.open(UTF8ToString(address), "_blank", "noopener");
});
// clang-format on

}  // namespace

void App::SpawnOpener(const std::string& address) { MvOpenAddress(address.c_str()); }

void App::ReapChildren() {}

}  // namespace Engine
