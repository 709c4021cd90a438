#include "app/web/WebFrontEnd.h"

#include <SDL.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "app/desktop/AudioOutput.h"
#include "app/desktop/InputRouter.h"
#include "app/desktop/OffscreenRenderer.h"
#include "app/desktop/SceneRenderer.h"
#include "app/desktop/Viewport.h"
#include "engine/App.h"
#include "engine/Input.h"
#include "engine/InputField.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"

namespace Web {
namespace {

constexpr double LongestFrameSeconds = 0.1;  // after a stall the game does not jump ahead

const char* KeyboardKind(const Engine::InputField& field) {
    switch (field.contentType) {
        case Engine::InputContentType::Password:
            return "password";
        case Engine::InputContentType::EmailAddress:
            return "email";
        case Engine::InputContentType::IntegerNumber:
        case Engine::InputContentType::DecimalNumber:
            return "number";
        default:
            return "text";
    }
}

// The page's keyboard (mealvillage.js); a page without one keeps its canvas alone.
// clang-format off
EM_JS(void, MvKeyboardOpen, (const char* kind, const char* text, int allSelected), {
    if (Module.keyboard) Module.keyboard.open(UTF8ToString(kind), UTF8ToString(text), allSelected !== 0);
});
EM_JS(void, MvKeyboardShowText, (const char* text), {
    if (Module.keyboard) Module.keyboard.showText(UTF8ToString(text));
});
EM_JS(void, MvKeyboardClose, (), {
    if (Module.keyboard) Module.keyboard.close();
});
EM_JS(void, MvGameEnded, (), {
    if (Module.onGameEnded) Module.onGameEnded();
});
EM_JS(void, MvWaitingForFiles, (int waiting), {
    if (Module.onWaitingForFiles) Module.onWaitingForFiles(waiting !== 0);
});
// clang-format on

}  // namespace

WebFrontEnd::WebFrontEnd(Engine::Runtime& runtime) : runtime(runtime), gestures(*this) {}

std::unique_ptr<WebFrontEnd> WebFrontEnd::Open(Engine::Runtime& runtime, Desktop::FontFiles fonts, std::string& error) {
    std::unique_ptr<WebFrontEnd> front(new WebFrontEnd(runtime));
    front->fonts = std::move(fonts);
    // SDL listens for keys on the canvas only: what is typed into the page's text input is
    // the input's own. Pointers come from the page's script, fingers included.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot draw in this browser (") + SDL_GetError() + ")";
        return nullptr;
    }
    // The page's style sizes the canvas; SDL follows it, at the screen's pixel density.
    front->window = SDL_CreateWindow("Meal Village", 0, 0, 360, 640, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (front->window) front->renderer = SDL_CreateRenderer(front->window, -1, SDL_RENDERER_ACCELERATED);
    if (!front->renderer) {
        error = std::string("cannot draw in this browser: WebGL is off or missing (") + SDL_GetError() + ")";
        return nullptr;
    }
    front->scene = Desktop::SceneRenderer::Create(front->renderer, front->fonts, error);
    if (!front->scene) return nullptr;
    front->input = std::make_unique<Desktop::InputRouter>(runtime);
    // The browser always has its own sound output (no sound server or card to look for); it
    // lets the sound out at the player's first touch.
    setenv("SDL_AUDIODRIVER", "emscripten", 1);
    front->audio = std::make_unique<Desktop::AudioOutput>(runtime, true);
    return front;
}

WebFrontEnd::~WebFrontEnd() {
    scene.reset();
    audio.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void WebFrontEnd::StartFrameLoop() {
    lastFrame = emscripten_get_now();
    // Never returns into its caller's frame: the browser calls Frame from now on.
    emscripten_set_main_loop_arg(Frame, this, 0, false);
}

void WebFrontEnd::Frame(void* self) {
    auto* front = static_cast<WebFrontEnd*>(self);
    const double now = emscripten_get_now();
    const double seconds = std::clamp((now - front->lastFrame) / 1000, 0.0, LongestFrameSeconds);
    front->lastFrame = now;
    front->runtime.Step(static_cast<float>(seconds));
    front->AfterFrame();
    if (front->runtime.GetApp().QuitRequested()) {
        emscripten_cancel_main_loop();
        front->runtime.NotifyQuit();
        MvGameEnded();
    }
}

void WebFrontEnd::AfterFrame() {
    reveal.Observe(runtime);
    input->AfterFrame();
    audio->Sync();
    Draw();
    HandleEvents();
    SyncKeyboard();
}

void WebFrontEnd::Draw() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    scene->Draw(runtime, w, h, Desktop::CanvasState{&reveal, input->Focused(), input->Pressed(), input->AllSelected()});
    SDL_RenderPresent(renderer);
    // The page's loading screen covers a frame with holes until the pictures are in (and
    // stays until then, rather than blinking with a picture that comes and goes).
    const bool waiting = scene->AwaitedPictures() > 0 || (waitingForPictures && !laterFilesIn);
    if (waiting != waitingForPictures) {
        waitingForPictures = waiting;
        MvWaitingForFiles(waiting ? 1 : 0);
    }
}

void WebFrontEnd::ExpectLaterFiles(const std::string& listing) {
    std::ifstream in(listing);
    const nlohmann::json files = nlohmann::json::parse(in, nullptr, false);
    if (!files.is_object() || !files.value("pictures", nlohmann::json()).is_array() ||
        !files.value("sounds", nlohmann::json()).is_array()) {
        runtime.GetLog().Warning("the list of the files that come later (" + listing +
                                 ") is missing or not {\"pictures\": [...], \"sounds\": [...]}; "
                                 "the game takes the files that are there");
        return;
    }
    const auto number = [](const nlohmann::json& picture, const char* key) {
        const nlohmann::json value = picture.value(key, nlohmann::json());
        return value.is_number_integer() ? value.get<int>() : 0;
    };
    for (const auto& picture : files["pictures"]) {
        if (!picture.is_object() || !picture.value("file", nlohmann::json()).is_string()) continue;
        runtime.GetResources().ExpectPicture(picture["file"].get<std::string>(), number(picture, "width"),
                                             number(picture, "height"));
    }
    std::set<std::string> sounds;
    for (const auto& sound : files["sounds"])
        if (sound.is_string()) sounds.insert(sound.get<std::string>());
    audio->AwaitClips(std::move(sounds));
}

void WebFrontEnd::LaterFilesArrived() {
    laterFilesIn = true;
    runtime.GetResources().PicturesArrived();
    audio->ClipsArrived();
}

void WebFrontEnd::HandleEvents() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    input->SetViewport(Desktop::Viewport::Fit(runtime.ScreenWidth(), runtime.ScreenHeight(), w, h));
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            // The page's script reports every pointer, so SDL's own reports would come twice.
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION:
            // A page cannot be closed from inside; the page's visibility stands for focus.
            case SDL_QUIT:
            case SDL_WINDOWEVENT:
                break;
            default:
                input->Handle(event);
        }
    }
}

// Gives the hidden input the focused field (its kind and text), or takes the keyboard away.
void WebFrontEnd::SyncKeyboard() {
    const Engine::InputField* field = input->Focused();
    if (field != keyboardField) {
        keyboardField = field;
        keyboardText = field ? field->GetText() : std::string();
        if (field) {
            MvKeyboardOpen(KeyboardKind(*field), keyboardText.c_str(), input->AllSelected() ? 1 : 0);
        } else {
            MvKeyboardClose();
        }
    } else if (field && field->GetText() != keyboardText) {
        // The game changed the text itself (a field emptied after sending).
        keyboardText = field->GetText();
        MvKeyboardShowText(keyboardText.c_str());
    }
}

Engine::Vec2 WebFrontEnd::ToCanvas(float x, float y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return Desktop::Viewport::Fit(runtime.ScreenWidth(), runtime.ScreenHeight(), w, h).ToCanvas({x, y});
}

bool WebFrontEnd::Touch(TouchPhase phase, int id, float x, float y) {
    const Engine::Vec2 at = ToCanvas(x, y);
    switch (phase) {
        case TouchPhase::Down:
            gestures.Down(id, at);
            break;
        case TouchPhase::Move:
            gestures.Move(id, at);
            break;
        case TouchPhase::Up:
            gestures.Up(id, at);
            break;
        case TouchPhase::Cancel:
            gestures.Cancel(id);
            break;
    }
    // Fields that asked for the keyboard during the touch's handlers get it now.
    input->AfterFrame();
    SyncKeyboard();
    return input->Focused() != nullptr;
}

void WebFrontEnd::PageVisible(bool shown) {
    if (shown == visible) return;
    visible = shown;
    if (shown) {
        lastFrame = emscripten_get_now();
        emscripten_resume_main_loop();
        runtime.NotifyPause(false);
        runtime.NotifyFocus(true);
    } else {
        runtime.NotifyFocus(false);
        runtime.NotifyPause(true);
        emscripten_pause_main_loop();
    }
}

void WebFrontEnd::KeyboardText(const std::string& text) {
    input->SetFocusedText(text);
    if (const Engine::InputField* field = input->Focused()) {
        keyboardText = field->GetText();
        // What the field refused (a space in an e-mail) leaves the input too.
        if (keyboardText != text) MvKeyboardShowText(keyboardText.c_str());
    }
}

void WebFrontEnd::KeyboardKey(FieldKey key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key == FieldKey::Return ? SDLK_RETURN : key == FieldKey::Tab ? SDLK_TAB : SDLK_ESCAPE;
    input->Handle(event);
    SyncKeyboard();
}

void WebFrontEnd::KeyboardClosed() {
    if (!input->Focused()) return;
    input->Focus(nullptr);
    keyboardField = nullptr;
    keyboardText.clear();
}

void WebFrontEnd::PointerMove(float x, float y) { input->PointerMove({x, y}); }

void WebFrontEnd::PointerButton(bool down, float x, float y) { input->PointerButton(down, {x, y}); }

void WebFrontEnd::PointerMove(Engine::Vec2 canvas) { input->PointerMove(canvas); }

void WebFrontEnd::PointerButton(bool down, Engine::Vec2 canvas) { input->PointerButton(down, canvas); }

void WebFrontEnd::PointerCancel(Engine::Vec2 canvas) { input->PointerCancel(canvas); }

void WebFrontEnd::Zoom(int step) { runtime.GetInput().AddScroll(static_cast<float>(step)); }

std::string WebFrontEnd::Screenshot(const std::string& file) {
    if (!offscreen) {
        std::string error;
        offscreen = Desktop::OffscreenRenderer::Create(fonts, error);
        if (!offscreen) return error;
    }
    return offscreen->Save(runtime, file,
                           Desktop::CanvasState{&reveal, input->Focused(), input->Pressed(), input->AllSelected()});
}

}  // namespace Web
