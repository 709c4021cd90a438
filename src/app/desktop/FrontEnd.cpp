/*
 * Ties the window, drawing, input, sound and notifications to the runtime's frames. Play measures
 * the time, steps the runtime and calls AfterFrame, which watches reveals, updates input, syncs
 * the sound, draws and then reads the events that the next step will see. A headless front end has
 * input but no window, so Play returns at once and AfterFrame stops after the input. Screenshot
 * works with or without a window, through an offscreen renderer made at its first use.
 */
#include "app/desktop/FrontEnd.h"

#include <SDL.h>

#include <algorithm>

#include "app/desktop/AudioOutput.h"
#include "app/desktop/DesktopNotifier.h"
#include "app/desktop/DesktopWindow.h"
#include "app/desktop/InputRouter.h"
#include "app/desktop/OffscreenRenderer.h"
#include "app/desktop/SceneRenderer.h"
#include "engine/App.h"
#include "engine/Runtime.h"

namespace Desktop {
namespace {

constexpr double LongestFrameSeconds = 0.1;  // after a stall the game does not jump ahead
constexpr Uint32 FrameMillisecondsWithoutVsync = 16;

}  // namespace

FrontEnd::FrontEnd(Engine::Runtime& runtime) : runtime(runtime) {}

FrontEnd::~FrontEnd() {
    // The app's callback holds a bare pointer to the notifier, so it is taken out first. Without a
    // notifier this object set no callback, and the app's own is left alone.
    if (notifier) runtime.GetApp().SetNotifier({});
    notifier.reset();
    // Everything drawn with the window's renderer goes before the window.
    scene.reset();
    audio.reset();
    window.reset();
}

std::unique_ptr<FrontEnd> FrontEnd::OpenWindow(Engine::Runtime& runtime, std::string& error) {
    // On an early return the destructor takes down whatever was opened so far.
    std::unique_ptr<FrontEnd> front(new FrontEnd(runtime));
    FontLookup lookup = LocateFont(FontSearch::FromEnvironment());
    if (!lookup.files) {
        error = lookup.error;
        return nullptr;
    }
    // Kept so that Screenshot need not search again.
    front->fonts = lookup.files;
    front->window = DesktopWindow::Open(error);
    if (!front->window) return nullptr;
    front->scene = SceneRenderer::Create(front->window->Renderer(), *front->fonts, error);
    if (!front->scene) return nullptr;
    front->input = std::make_unique<InputRouter>(runtime);
    front->audio = std::make_unique<AudioOutput>(runtime, true);
    // Reminders reach the player while the window is open or minimised.
    front->notifier = std::make_unique<DesktopNotifier>(runtime);
    // Captured as a bare pointer; it stays valid because the destructor clears the callback before
    // it destroys the notifier.
    DesktopNotifier* notifier = front->notifier.get();
    runtime.GetApp().SetNotifier([notifier](const std::string& title, const std::string& body) {
        notifier->Notify(title, body);
    });
    return front;
}

std::unique_ptr<FrontEnd> FrontEnd::Headless(Engine::Runtime& runtime) {
    std::unique_ptr<FrontEnd> front(new FrontEnd(runtime));
    front->input = std::make_unique<InputRouter>(runtime);
    return front;
}

void FrontEnd::AfterFrame() {
    // Comes before Draw, which hands reveal to the painter.
    reveal.Observe(runtime);
    if (input) input->AfterFrame();
    if (!window) return;
    // Sound, scene and input are used unchecked from here on: OpenWindow hands out a front end
    // with a window only once they all exist.
    audio->Sync();
    Draw();
    HandleEvents();
}

void FrontEnd::HandleEvents() {
    int w = 0, h = 0;
    // Mouse events use window coordinates while Draw uses output pixels; on a screen of double
    // density these are 540 x 960 and 1080 x 1920. The fit is made anew here, so a resize is taken
    // up.
    window->WindowSize(w, h);
    input->SetViewport(Viewport::Fit(runtime.ScreenWidth(), runtime.ScreenHeight(), w, h));
    SDL_Event event;
    while (SDL_PollEvent(&event)) input->Handle(event);
    // Closing the window ends the game as its own quit would.
    if (input->CloseRequested()) runtime.GetApp().Quit();
}

void FrontEnd::Draw() {
    int w = 0, h = 0;
    window->OutputSize(w, h);
    // Filled by position, so the order must follow CanvasState's fields.
    scene->Draw(runtime, w, h, CanvasState{&reveal, input->Focused(), input->Pressed(), input->AllSelected()});
    window->Present();
}

void FrontEnd::Play(std::optional<int> frames) {
    if (!window) return;
    Uint64 last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    // Gives input a viewport and takes up waiting events before the first step.
    HandleEvents();
    // Without a count the loop runs until a quit is asked for; a count of 0 steps nothing.
    for (int frame = 0; (!frames || frame < *frames) && !runtime.GetApp().QuitRequested(); ++frame) {
        const Uint64 now = SDL_GetPerformanceCounter();
        // A stall of 2 seconds counts as 0.1, and the rest is dropped, not caught up later.
        const double seconds = std::min(static_cast<double>(now - last) / frequency, LongestFrameSeconds);
        last = now;
        runtime.Step(static_cast<float>(seconds));
        AfterFrame();
        // Nothing else holds the loop back without vsync, and it would spin at full speed.
        if (!window->HasVsync()) SDL_Delay(FrameMillisecondsWithoutVsync);
    }
}

void FrontEnd::PointerMove(float x, float y) {
    if (input) input->PointerMove({x, y});
}

void FrontEnd::PointerButton(bool down, float x, float y) {
    if (input) input->PointerButton(down, {x, y});
}

std::string FrontEnd::Screenshot(const std::filesystem::path& file) {
    // The renderer is kept for later pictures; after a failure it stays null, so the next call
    // tries again.
    if (!offscreen) {
        if (!fonts) {
            FontLookup lookup = LocateFont(FontSearch::FromEnvironment());
            if (!lookup.files) return lookup.error;
            fonts = lookup.files;
        }
        std::string error;
        offscreen = OffscreenRenderer::Create(*fonts, error);
        if (!offscreen) return error;
    }
    const CanvasState state{&reveal, input ? input->Focused() : nullptr, input ? input->Pressed() : nullptr,
                            input && input->AllSelected()};
    return offscreen->Save(runtime, file, state);
}

}  // namespace Desktop
