#pragma once
// Text with SDL2_ttf: fonts opened per pixel size, texts fitted to their rect (TextFit) and
// placed by the engine's nine alignments. Characters the game's font lacks (食, 한) come from
// the fallback font when there is one. Rendered lines are kept while they are drawn frame
// after frame.
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/desktop/FontLocator.h"
#include "engine/Math.h"
#include "engine/Text.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace Desktop {

struct TextStyle {
    int pixelSize = 14;
    Engine::Color color;
    Engine::TextAlignment alignment = Engine::TextAlignment::UpperLeft;
    bool bold = true;
    bool wrap = true;
    bool shadow = false;  // a soft dark copy under light text, for reading over the world
};

class TextPainter {
public:
    // Fails, with `error` set, when SDL2_ttf cannot start or the font does not open.
    static std::unique_ptr<TextPainter> Create(SDL_Renderer* renderer, const FontFiles& fonts, std::string& error);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // Draws inside `rect` (output pixels, top left origin), fitted to it (TextFit); with
    // `wrap` off, one line at the style's size.
    void Draw(const std::string& text, const Engine::Rect& rect, const TextStyle& style);
    // Width of one line in pixels.
    int LineWidth(const std::string& line, int pixelSize, bool bold);
    int LineHeight(int pixelSize, bool bold);
    // One line at (x, y), its top left corner.
    void DrawLine(const std::string& line, float x, float y, const TextStyle& style);
    // One line centred on `centre`, turned `degrees` clockwise about it.
    void DrawLineTurned(const std::string& line, Engine::Vec2 centre, float degrees, const TextStyle& style);
    // Drops lines not drawn since the previous EndFrame.
    void EndFrame();

private:
    // A piece of a line drawn with one font.
    struct Run {
        std::string text;
        TTF_Font* font = nullptr;
    };
    TextPainter(SDL_Renderer* renderer, FontFiles fonts);
    TTF_Font* Font(int pixelSize, bool bold);
    TTF_Font* FallbackFont(int pixelSize, bool bold);
    std::vector<Run> Runs(const std::string& line, int pixelSize, bool bold);
    SDL_Texture* LineTexture(const std::string& line, int pixelSize, bool bold, int& width, int& height);

    struct CachedLine {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        bool used = true;
    };
    SDL_Renderer* renderer;
    FontFiles fonts;
    std::map<std::pair<int, bool>, TTF_Font*> openFonts;
    std::map<std::pair<int, bool>, TTF_Font*> openFallbacks;
    std::map<std::tuple<std::string, int, bool>, CachedLine> lines;
};

}  // namespace Desktop
