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
constexpr double FrameSeconds = 1.0 / 60;
// After a frame presented with vsync the next one starts this much early, so that our own
// clock never makes it miss the display's next refresh.
constexpr double VsyncLeadSeconds = 0.002;
// A present that took this long waited for the display; a claimed vsync may not.
constexpr double PresentWaitSeconds = 0.002;

}  // namespace

FrontEnd::FrontEnd(Engine::Runtime& runtime) : runtime(runtime) {}

FrontEnd::~FrontEnd() {
    if (notifier) runtime.GetApp().SetNotifier({});
    notifier.reset();
    // Everything drawn with the window's renderer goes before the window.
    if (frame) SDL_DestroyTexture(frame);
    scene.reset();
    audio.reset();
    window.reset();
}

std::unique_ptr<FrontEnd> FrontEnd::OpenWindow(Engine::Runtime& runtime, std::string& error) {
    std::unique_ptr<FrontEnd> front(new FrontEnd(runtime));
    FontLookup lookup = LocateFont(FontSearch::FromEnvironment());
    if (!lookup.files) {
        error = lookup.error;
        return nullptr;
    }
    front->fonts = lookup.files;
    front->window = DesktopWindow::Open(error);
    if (!front->window) return nullptr;
    // SDL's software renderer draws straight into the window's own pixels, which stay
    // between frames; other renderers may hand back any old buffer after presenting. Frames
    // drawn by the processor turn large pictures the quick way; screenshots stay smooth.
    front->keepsPicture = front->RendererName() == "software";
    front->scene = SceneRenderer::Create(front->window->Renderer(), *front->fonts, error, front->keepsPicture);
    if (!front->scene) return nullptr;
    front->input = std::make_unique<InputRouter>(runtime);
    front->audio = std::make_unique<AudioOutput>(runtime, true);
    // Reminders reach the player while the window is open or minimised.
    front->notifier = std::make_unique<DesktopNotifier>(runtime);
    DesktopNotifier* notifier = front->notifier.get();
    runtime.GetApp().SetNotifier(
        [notifier](const std::string& title, const std::string& body) { notifier->Notify(title, body); });
    return front;
}

std::unique_ptr<FrontEnd> FrontEnd::Headless(Engine::Runtime& runtime) {
    std::unique_ptr<FrontEnd> front(new FrontEnd(runtime));
    front->input = std::make_unique<InputRouter>(runtime);
    return front;
}

void FrontEnd::AfterFrame() {
    reveal.Observe(runtime);
    if (input) input->AfterFrame();
    if (!window) return;
    audio->Sync();
    DrawIfChanged();
    HandleEvents();
}

void FrontEnd::HandleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
}

void FrontEnd::Handle(const SDL_Event& event) {
    // Shown again, uncovered or resized: what the window held is gone; so is every picture
    // drawn into when the renderer was reset.
    if (event.type == SDL_WINDOWEVENT || event.type == SDL_RENDER_TARGETS_RESET ||
        event.type == SDL_RENDER_DEVICE_RESET)
        changes.Forget();
    int w = 0, h = 0;
    window->WindowSize(w, h);
    input->SetViewport(Viewport::Fit(runtime.ScreenWidth(), runtime.ScreenHeight(), w, h));
    input->Handle(event);
    // Closing the window ends the game as its own quit would.
    if (input->CloseRequested()) runtime.GetApp().Quit();
}

void FrontEnd::DrawIfChanged() {
    int w = 0, h = 0;
    window->OutputSize(w, h);
    const CanvasState state{&reveal, input->Focused(), input->Pressed(), input->AllSelected()};
    const Damage damage = changes.Compare(runtime, w, h, state);
    if (!damage.any) return;
    SDL_Renderer* renderer = window->Renderer();
    if (!keepsPicture && (!frame || frameWidth != w || frameHeight != h)) {
        if (frame) SDL_DestroyTexture(frame);
        frame = SDL_RenderTargetSupported(renderer)
                    ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h)
                    : nullptr;
        frameWidth = w;
        frameHeight = h;
        if (frame) SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
    }
    const bool intoFrame = !keepsPicture && frame && SDL_SetRenderTarget(renderer, frame) == 0;
    // Without a picture that keeps the frame, every frame is drawn whole.
    const bool whole = damage.whole || (!keepsPicture && !intoFrame);
    if (whole) {
        scene->Draw(runtime, w, h, state);
    } else {
        scene->Redraw(runtime, w, h, state, damage.rects);
    }
    const Uint64 presenting = SDL_GetPerformanceCounter();
    if (keepsPicture) {
        if (whole) {
            window->Present();
        } else {
            window->Present(damage.rects);
        }
    } else {
        if (intoFrame) {
            SDL_SetRenderTarget(renderer, nullptr);
            SDL_RenderCopy(renderer, frame, nullptr, nullptr);
        }
        window->Present();
    }
    // A present that waited for the display's refresh has done the pacing.
    presentWaited = static_cast<double>(SDL_GetPerformanceCounter() - presenting) >=
                    PresentWaitSeconds * static_cast<double>(SDL_GetPerformanceFrequency());
    ++framesDrawn;
}

void FrontEnd::WaitUntil(uint64_t due) {
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    for (;;) {
        const uint64_t now = SDL_GetPerformanceCounter();
        if (now >= due) return;
        // Less than a millisecond to go is not worth another sleep.
        const int milliseconds = static_cast<int>(static_cast<double>(due - now) * 1000 / frequency);
        if (milliseconds < 1) return;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, milliseconds)) Handle(event);
        if (runtime.GetApp().QuitRequested()) return;
    }
}

void FrontEnd::Play(std::optional<int> frames) {
    if (!window) return;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const auto period = static_cast<uint64_t>(FrameSeconds * frequency);
    const auto lead = static_cast<uint64_t>(VsyncLeadSeconds * frequency);
    Uint64 last = SDL_GetPerformanceCounter();
    HandleEvents();
    for (int frame = 0; (!frames || frame < *frames) && !runtime.GetApp().QuitRequested(); ++frame) {
        const Uint64 now = SDL_GetPerformanceCounter();
        const double seconds = std::min(static_cast<double>(now - last) / frequency, LongestFrameSeconds);
        last = now;
        const int64_t drawnBefore = framesDrawn;
        runtime.Step(static_cast<float>(seconds));
        AfterFrame();
        const bool synced = window->HasVsync() && framesDrawn != drawnBefore && presentWaited;
        WaitUntil(now + period - (synced ? lead : 0));
    }
}

void FrontEnd::PointerMove(float x, float y) {
    if (input) input->PointerMove({x, y});
}

void FrontEnd::PointerButton(bool down, float x, float y) {
    if (input) input->PointerButton(down, {x, y});
}

Engine::Picture FrontEnd::WindowPicture() {
    Engine::Picture picture;
    if (!window) return picture;
    int w = 0, h = 0;
    window->OutputSize(w, h);
    SDL_Renderer* renderer = window->Renderer();
    const bool fromFrame = !keepsPicture && frame && SDL_SetRenderTarget(renderer, frame) == 0;
    picture.width = w;
    picture.height = h;
    picture.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, picture.rgba.data(), w * 4) != 0) picture = {};
    if (fromFrame) SDL_SetRenderTarget(renderer, nullptr);
    for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
    return picture;
}

void FrontEnd::DrawWhole() {
    if (!window) return;
    changes.Forget();
    DrawIfChanged();
}

std::string FrontEnd::RendererName() const {
    SDL_RendererInfo info{};
    if (!window || SDL_GetRendererInfo(window->Renderer(), &info) != 0 || !info.name) return "";
    return info.name;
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
