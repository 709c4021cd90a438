/*
 * Connects the engine's notification hooks to the page's script and sets a repeating timer that
 * steps the game while the tab is hidden; a page without Module.reminders ignores both hooks.
 */
#include "app/web/BrowserNotifier.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include <string>

#include "engine/App.h"
#include "engine/Runtime.h"

namespace Web {
namespace {

// clang-format off
EM_JS(void, MvNotify, (const char* title, const char* body), {
    if (Module.reminders) Module.reminders.notify(UTF8ToString(title), UTF8ToString(body));
});
EM_JS(void, MvAskForNotifications, (), {
    if (Module.reminders) Module.reminders.ask();
});
EM_JS(int, MvPageHidden, (), {
    return document.hidden ? 1 : 0;
});
// clang-format on

}  // namespace

void StepWhileHidden(Engine::Runtime& runtime) {
    if (MvPageHidden()) runtime.Step(0);
}

void InstallBrowserNotifier(Engine::Runtime& runtime) {
    Engine::App& app = runtime.GetApp();
    app.SetNotifier([](const std::string& title, const std::string& body) { MvNotify(title.c_str(), body.c_str()); });
    app.SetNotificationAsker([] { MvAskForNotifications(); });
    // The timer takes a plain function and a pointer, so the lambda captures nothing and the
    // runtime, passed by address, must outlive the timer. The period is in milliseconds: 20 × 1000
    // = 20000.
    emscripten_set_interval([](void* game) { StepWhileHidden(*static_cast<Engine::Runtime*>(game)); },
                            HiddenStepSeconds * 1000, &runtime);
}

}  // namespace Web
