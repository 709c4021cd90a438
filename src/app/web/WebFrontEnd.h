#pragma once
// The game in a phone's browser: the scene drawn into the page's canvas every animation
// frame at the screen's own pixel density, the fingers turned into presses, drags and
// pinches, text fields edited through the page's hidden text input (so that the phone's
// own keyboard, its suggestions and paste work), the sound, and the page being hidden or
// shown as the application's pause and focus.
//
// The page's script (web/page/mealvillage.js) calls in through the functions of
// WebExports.cpp; everything here runs on the page's one thread, between frames.
#include <memory>
#include <optional>
#include <string>

#include "app/desktop/AnimatorReveal.h"
#include "app/desktop/FontLocator.h"
#include "app/web/TouchGestures.h"

struct SDL_Window;
struct SDL_Renderer;

namespace Engine {
class InputField;
class Runtime;
}  // namespace Engine

namespace Desktop {
class AudioOutput;
class InputRouter;
class OffscreenRenderer;
class SceneRenderer;
}  // namespace Desktop

namespace Web {

enum class TouchPhase { Down = 0, Move = 1, Up = 2, Cancel = 3 };
// Keys the hidden text input hands over instead of typing them.
enum class FieldKey { Return = 13, Tab = 9, Escape = 27 };

class WebFrontEnd : private GestureSink {
public:
    // Opens the canvas's renderer, with the fonts; none, with `error`, when it cannot draw.
    static std::unique_ptr<WebFrontEnd> Open(Engine::Runtime& runtime, Desktop::FontFiles fonts, std::string& error);
    ~WebFrontEnd() override;
    WebFrontEnd(const WebFrontEnd&) = delete;
    WebFrontEnd& operator=(const WebFrontEnd&) = delete;

    // Runs the game on the browser's animation frames from now on.
    void StartFrameLoop();
    // After every frame, stepped by the loop or by the driver: draws, plays, handles events.
    void AfterFrame();

    // A finger or the mouse at a point of the canvas in page units (CSS pixels, origin top
    // left). True when a text field has the keyboard afterwards, so that the page can open
    // the phone's keyboard while the touch still counts as the player's own gesture.
    bool Touch(TouchPhase phase, int id, float x, float y);
    void PageVisible(bool visible);
    // The hidden input's whole text after the player edited it.
    void KeyboardText(const std::string& text);
    void KeyboardKey(FieldKey key);
    // The player put the keyboard away: the field's editing ends.
    void KeyboardClosed();

    // The pictures and sounds of the page's second download, as the listing (JSON, from
    // scripts/web-files) names them: the game runs without them until LaterFilesArrived, and
    // the page covers the canvas while a picture it would draw is not in yet.
    void ExpectLaterFiles(const std::string& listing);
    void LaterFilesArrived();

    // The driver's pointer, at a canvas point (origin bottom left).
    void PointerMove(float x, float y);
    void PointerButton(bool down, float x, float y);
    std::string Screenshot(const std::string& file);

private:
    explicit WebFrontEnd(Engine::Runtime& runtime);
    static void Frame(void* self);
    void Draw();
    void HandleEvents();
    void SyncKeyboard();
    Engine::Vec2 ToCanvas(float x, float y) const;

    void PointerMove(Engine::Vec2 canvas) override;
    void PointerButton(bool down, Engine::Vec2 canvas) override;
    void PointerCancel(Engine::Vec2 canvas) override;
    void Zoom(int step) override;

    Engine::Runtime& runtime;
    TouchGestures gestures;
    Desktop::AnimatorReveal reveal;
    Desktop::FontFiles fonts;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Desktop::SceneRenderer> scene;
    std::unique_ptr<Desktop::InputRouter> input;
    std::unique_ptr<Desktop::AudioOutput> audio;
    std::unique_ptr<Desktop::OffscreenRenderer> offscreen;
    double lastFrame = 0;  // milliseconds, the page's clock
    bool visible = true;
    bool waitingForPictures = false;
    bool laterFilesIn = false;
    // What the hidden input was last given: the field, and its text.
    const Engine::InputField* keyboardField = nullptr;
    std::string keyboardText;
};

}  // namespace Web
