#pragma once
// The desktop front end as mealvillage uses it: in a window it draws the frames whose picture
// changed, routes the player's input and plays the sound; in both modes it writes screenshots
// off-screen. Playing, it steps a frame every 1/60 s and sleeps in between until an event
// comes or the next frame is due, so a still picture costs next to nothing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/desktop/AnimatorReveal.h"
#include "app/desktop/FontLocator.h"
#include "app/desktop/FrameChanges.h"
#include "engine/ImageCodec.h"

union SDL_Event;
struct SDL_Texture;

namespace Engine {
class Runtime;
}

namespace Desktop {

class AudioOutput;
class DesktopNotifier;
class DesktopWindow;
class InputRouter;
class OffscreenRenderer;
class SceneRenderer;

class FrontEnd {
public:
    // Opens the window, its renderer and the sound; none, with a one-line `error`, when there
    // is no display or no font.
    static std::unique_ptr<FrontEnd> OpenWindow(Engine::Runtime& runtime, std::string& error);
    // No window: screenshots only; the font is looked for at the first one.
    static std::unique_ptr<FrontEnd> Headless(Engine::Runtime& runtime);
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // After every frame: notes animation states; in a window also handles the events that
    // came, plays the sound and draws when the picture changed.
    void AfterFrame();
    // Plays in real time until the window closes, the game quits or `frames` frames ran.
    void Play(std::optional<int> frames);
    // Empty on success, else why no picture was written.
    std::string Screenshot(const std::filesystem::path& file);
    // The pointer at a screen point of the runtime (origin bottom left), routed to controls
    // and the game's Input as the window's own pointer is; driver scripts use these.
    void PointerMove(float x, float y);
    void PointerButton(bool down, float x, float y);
    // What the window shows now, as drawn frame by frame; empty without a window.
    Engine::Picture WindowPicture();
    // Draws the window's picture again, whole.
    void DrawWhole();
    // The window's renderer ("software", "opengl", ...); empty without a window.
    std::string RendererName() const;
    int64_t FramesDrawn() const { return framesDrawn; }

private:
    explicit FrontEnd(Engine::Runtime& runtime);
    void HandleEvents();
    void Handle(const SDL_Event& event);
    // Waits for events until the performance counter reaches `due`.
    void WaitUntil(uint64_t due);
    void DrawIfChanged();

    Engine::Runtime& runtime;
    AnimatorReveal reveal;
    std::optional<FontFiles> fonts;
    std::unique_ptr<DesktopWindow> window;
    std::unique_ptr<SceneRenderer> scene;
    std::unique_ptr<InputRouter> input;
    std::unique_ptr<AudioOutput> audio;
    std::unique_ptr<OffscreenRenderer> offscreen;
    std::unique_ptr<DesktopNotifier> notifier;
    FrameChanges changes;
    bool keepsPicture = false;  // the window holds what was drawn until drawn over
    // Elsewhere frames are drawn into this picture, which keeps them, and copied to the window.
    SDL_Texture* frame = nullptr;
    int frameWidth = 0;
    int frameHeight = 0;
    int64_t framesDrawn = 0;
    bool presentWaited = false;  // the last present waited for the display's refresh
};

}  // namespace Desktop
