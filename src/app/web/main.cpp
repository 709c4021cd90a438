// mealvillage in the browser: the same game as on the desktop, its files packaged with the
// page (/assets, /config, /fonts) and its profile in the browser's storage (/profile, put in
// place by the page's script before this runs). The page's script (page/mealvillage.js)
// reaches the game through the functions at the end.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Driver.h"
#include "app/GameScenes.h"
#include "app/web/BrowserCamera.h"
#include "app/web/BrowserNotifier.h"
#include "app/web/WebFrontEnd.h"
#include "app/web/WebGame.h"
#include "engine/Runtime.h"
#include "engine/WebCamera.h"

namespace {

// What the page runs; made once by main and kept for as long as the page lives.
struct Page {
    std::unique_ptr<Engine::Runtime> runtime;
    std::unique_ptr<Web::WebFrontEnd> front;
    std::unique_ptr<Web::WebGame> game;
    std::unique_ptr<App::Driver> driver;
    int drivenLines = 0;
};

// The one page of this program; the page's script has no other way to name it.
Page* page = nullptr;

// clang-format off
EM_JS(void, MvGameReady, (), {
    if (Module.onGameReady) Module.onGameReady();
});
EM_JS(void, MvGameFailed, (const char* why), {
    if (Module.onGameFailed) Module.onGameFailed(UTF8ToString(why));
});
// clang-format on

int Fail(const std::string& why) {
    MvGameFailed(why.c_str());
    return 1;
}

// Text handed to the page, from malloc: the page frees it.
char* ForPage(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace

int main() {
    Engine::RuntimeOptions options;
    options.assetsFolder = "/assets";
    options.profileFolder = "/profile";
    options.logToStandardError = true;
    page = new Page();
    page->runtime = std::make_unique<Engine::Runtime>(options);
    Engine::Runtime& runtime = *page->runtime;

    std::string error;
    page->front = Web::WebFrontEnd::Open(
        runtime, Desktop::FontFiles{"/fonts/DejaVuSans.ttf", "/fonts/DejaVuSans-Bold.ttf"}, error);
    if (!page->front) return Fail(error);
    page->front->ExpectLaterFiles("/later-files.json");
    Web::InstallBrowserCamera(runtime.GetWebCamera());
    Web::InstallBrowserNotifier(runtime);
    page->game = Web::InstallWebGame(runtime, "/config/settings.json", error);
    if (!page->game) return Fail(error);
    if (runtime.HasScene(App::FirstSceneName)) runtime.LoadSceneImmediately(App::FirstSceneName);

    Web::WebFrontEnd& front = *page->front;
    Web::WebGame& game = *page->game;
    App::DriverHooks hooks;
    hooks.readDatabase = [&game](const std::string& path, std::string& why) { return game.ReadDatabase(path, why); };
    hooks.screenshot = [&front](const std::string& file) { return front.Screenshot(file); };
    hooks.afterFrame = [&front] { front.AfterFrame(); };
    hooks.pointer = [&front](App::PointerEvent event, float x, float y) {
        if (event == App::PointerEvent::Move) {
            front.PointerMove(x, y);
        } else {
            front.PointerButton(event == App::PointerEvent::Down, x, y);
        }
    };
    page->driver = std::make_unique<App::Driver>(runtime, 1.0f / 60, std::move(hooks));

    MvGameReady();
    front.StartFrameLoop();
    return 0;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE int mv_touch(int phase, int id, float x, float y) {
    if (!page || !page->front || phase < 0 || phase > 3) return 0;
    return page->front->Touch(static_cast<Web::TouchPhase>(phase), id, x, y) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void mv_page_visible(int visible) {
    if (page && page->front) page->front->PageVisible(visible != 0);
}

// What the hidden tab's timer does, at once (the tests do not wait for it).
EMSCRIPTEN_KEEPALIVE void mv_hidden_step() {
    if (page && page->runtime) Web::StepWhileHidden(*page->runtime);
}

EMSCRIPTEN_KEEPALIVE void mv_keyboard_text(const char* text) {
    if (page && page->front && text) page->front->KeyboardText(text);
}

EMSCRIPTEN_KEEPALIVE void mv_keyboard_key(int key) {
    if (!page || !page->front) return;
    if (key == 13 || key == 9 || key == 27) page->front->KeyboardKey(static_cast<Web::FieldKey>(key));
}

// The page wrote the files of its second download.
EMSCRIPTEN_KEEPALIVE void mv_later_files_arrived() {
    if (page && page->front) page->front->LaterFilesArrived();
}

EMSCRIPTEN_KEEPALIVE void mv_keyboard_closed() {
    if (page && page->front) page->front->KeyboardClosed();
}

// One driver line: {"output": what it printed} or {"error": "line N: why"}.
EMSCRIPTEN_KEEPALIVE char* mv_drive(const char* line) {
    nlohmann::json answer;
    if (!page || !page->driver) {
        answer["error"] = "the game has not started";
    } else if (!line || std::strchr(line, '\n')) {
        answer["error"] = "line " + std::to_string(++page->drivenLines) + ": one line at a time";
    } else {
        std::ostringstream output;
        const std::string failure = page->driver->RunLine(line, ++page->drivenLines, output);
        if (failure.empty()) {
            std::string printed = output.str();
            while (!printed.empty() && printed.back() == '\n') printed.pop_back();
            answer["output"] = printed;
        } else {
            answer["error"] = failure;
        }
    }
    return ForPage(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // extern "C"
