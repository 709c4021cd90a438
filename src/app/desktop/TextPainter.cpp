/*
 * Turns strings into textures and places them on the renderer. Draw has the text fitted, then
 * aligns the block and passes each line to DrawLine, which gets its texture from LineTexture. That
 * splits the line into runs by font, renders them in white and caches the result, so that one
 * texture serves text of different colours. Fonts stay open until the painter is destroyed, while
 * line textures live as long as they are used between one EndFrame and the next. The renderer must
 * outlive the painter, which destroys textures belonging to it.
 */
#include "app/desktop/TextPainter.h"

#include "app/desktop/TextFit.h"
#include "common/Utf8.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace Desktop {
namespace {

constexpr int MinPixelSize = 4;
constexpr int MaxPixelSize = 400;
constexpr int SmallestShadowedPixelSize = 11;

// Out of range values are clamped before scaling, so 1.2 gives 255 and 0.5 gives 128.
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// The code point of the `bytes` bytes at `at`; U+FFFD for a broken sequence.
Uint32 CodePoint(const std::string& text, size_t at, size_t bytes) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (bytes == 1) return lead < 0x80 ? lead : 0xFFFD;
    if (bytes > 4) return 0xFFFD;
    // The shift leaves the payload bits of the lead byte: five for two bytes, four for three,
    // three for four. For 食, bytes E9 A3 9F, the lead gives 9, the next byte makes it 0x263 and
    // the last 0x98DF.
    Uint32 code = lead & (0x7F >> bytes);
    for (size_t i = 1; i < bytes; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0xFFFD;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    return code;
}

bool IsHorizontalLeft(Engine::TextAlignment a) {
    return a == Engine::TextAlignment::UpperLeft || a == Engine::TextAlignment::MiddleLeft ||
           a == Engine::TextAlignment::LowerLeft;
}
bool IsHorizontalRight(Engine::TextAlignment a) {
    return a == Engine::TextAlignment::UpperRight || a == Engine::TextAlignment::MiddleRight ||
           a == Engine::TextAlignment::LowerRight;
}
bool IsTop(Engine::TextAlignment a) {
    return a == Engine::TextAlignment::UpperLeft || a == Engine::TextAlignment::UpperCenter ||
           a == Engine::TextAlignment::UpperRight;
}
bool IsBottom(Engine::TextAlignment a) {
    return a == Engine::TextAlignment::LowerLeft || a == Engine::TextAlignment::LowerCenter ||
           a == Engine::TextAlignment::LowerRight;
}

}  // namespace

std::unique_ptr<TextPainter> TextPainter::Create(SDL_Renderer* renderer, const FontFiles& fonts, std::string& error) {
    // Each successful start needs one TTF_Quit, which the destructor makes. On failure no painter
    // exists yet, so none is made.
    if (TTF_Init() != 0) {
        error = std::string("SDL2_ttf did not start: ") + TTF_GetError();
        return nullptr;
    }
    std::unique_ptr<TextPainter> painter(new TextPainter(renderer, fonts));
    // Opening one size tests the regular font file before anything is drawn; the opened font stays
    // in the cache. On failure the painter's destructor shuts SDL2_ttf down again.
    if (!painter->Font(14, false)) {
        error = "cannot open the font " + fonts.regular.string() + ": " + TTF_GetError() +
                "; reinstall fonts-dejavu-core or set MV_FONT to another .ttf file";
        return nullptr;
    }
    return painter;
}

TextPainter::TextPainter(SDL_Renderer* renderer, FontFiles fonts) : renderer(renderer), fonts(std::move(fonts)) {}

// The fonts are closed before TTF_Quit because SDL2_ttf must still be running when they are.
// Failed opens are stored as null and skipped.
TextPainter::~TextPainter() {
    for (auto& [key, line] : lines) SDL_DestroyTexture(line.texture);
    for (auto& [key, font] : openFonts)
        if (font) TTF_CloseFont(font);
    for (auto& [key, font] : openFallbacks)
        if (font) TTF_CloseFont(font);
    TTF_Quit();
}

TTF_Font* TextPainter::Font(int pixelSize, bool bold) {
    // Clamping before the key is built makes all sizes above 400 share one font, and likewise
    // those below 4.
    pixelSize = std::clamp(pixelSize, MinPixelSize, MaxPixelSize);
    auto key = std::make_pair(pixelSize, bold);
    if (auto found = openFonts.find(key); found != openFonts.end()) return found->second;
    TTF_Font* font = TTF_OpenFont((bold ? fonts.bold : fonts.regular).c_str(), pixelSize);
    // When both weights name the same file there is no real bold face, so SDL2_ttf thickens the
    // regular one.
    if (font && bold && fonts.bold == fonts.regular) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    // Light hinting keeps small letters' shapes instead of snapping them to the pixel grid.
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    // A null result is stored too, so a file that does not open is not tried again at that size
    // for each line.
    openFonts[key] = font;
    return font;
}

// Works like Font with its own cache, but there is a single fallback file, so bold is always made
// by style. Null means that no fallback is set or that it did not open at this size.
TTF_Font* TextPainter::FallbackFont(int pixelSize, bool bold) {
    if (!fonts.fallback) return nullptr;
    pixelSize = std::clamp(pixelSize, MinPixelSize, MaxPixelSize);
    auto key = std::make_pair(pixelSize, bold);
    if (auto found = openFallbacks.find(key); found != openFallbacks.end()) return found->second;
    TTF_Font* font = TTF_OpenFont(fonts.fallback->c_str(), pixelSize);
    if (font && bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    openFallbacks[key] = font;
    return font;
}

std::vector<TextPainter::Run> TextPainter::Runs(const std::string& line, int pixelSize, bool bold) {
    TTF_Font* main = Font(pixelSize, bold);
    TTF_Font* fallback = FallbackFont(pixelSize, bold);
    // With nothing to choose between, the whole line is one run. Its font may be null, which the
    // callers check.
    if (!fallback) return {Run{line, main}};
    std::vector<Run> runs;
    for (size_t at = 0; at < line.size();) {
        const size_t bytes = Common::Utf8CharBytes(line, at);
        const Uint32 code = CodePoint(line, at, bytes);
        // Spaces and marks the main font has stay with it, so that runs stay long.
        TTF_Font* font = main && TTF_GlyphIsProvided32(main, code) ? main
                         : TTF_GlyphIsProvided32(fallback, code)   ? fallback
                                                                   : main;
        // A new run starts just where the font changes. A character neither font has goes to the
        // main one, which draws its own sign for a missing glyph.
        if (runs.empty() || runs.back().font != font) runs.push_back(Run{"", font});
        runs.back().text += line.substr(at, bytes);
        at += bytes;
    }
    return runs;
}

// Adds up the widths of the same runs that LineTexture lays side by side, so a line with fallback
// characters is measured with the fonts that draw it. A run that cannot be measured counts as
// zero.
int TextPainter::LineWidth(const std::string& line, int pixelSize, bool bold) {
    int total = 0;
    for (const Run& run : Runs(line, pixelSize, bold)) {
        int w = 0, h = 0;
        if (run.font && !run.text.empty() && TTF_SizeUTF8(run.font, run.text.c_str(), &w, &h) == 0) total += w;
    }
    return total;
}

int TextPainter::LineHeight(int pixelSize, bool bold) {
    TTF_Font* font = Font(pixelSize, bold);
    // The main font alone sets the line spacing, so lines with fallback characters are spaced like
    // the others. Without a font the pixel size stands in.
    return font ? TTF_FontLineSkip(font) : pixelSize;
}

// Returns a texture the cache owns, so callers must not destroy it. On null, `width` and `height`
// may be unset. A failure is not cached and is tried again on the next call.
SDL_Texture* TextPainter::LineTexture(const std::string& line, int pixelSize, bool bold, int& width, int& height) {
    pixelSize = std::clamp(pixelSize, MinPixelSize, MaxPixelSize);
    auto key = std::make_tuple(line, pixelSize, bold);
    if (auto found = lines.find(key); found != lines.end()) {
        // Marks the line as drawn in this frame, which keeps it through the next EndFrame.
        found->second.used = true;
        width = found->second.width;
        height = found->second.height;
        return found->second.texture;
    }
    if (!Font(pixelSize, bold)) return nullptr;
    const std::vector<Run> runs = Runs(line, pixelSize, bold);
    // Each run is rendered alone, then the runs are laid side by side on a shared baseline.
    std::vector<SDL_Surface*> parts;
    // `ascent` is the largest height above the baseline and `below` the largest depth under it.
    // Parts with ascents 15 and 18 and heights 19 and 24 give 18 and 6: a surface 24 high, with
    // the first part placed 3 down.
    int total = 0, ascent = 0, below = 0;
    for (const Run& run : runs) {
        SDL_Surface* part = run.font && !run.text.empty()
                                ? TTF_RenderUTF8_Blended(run.font, run.text.c_str(), SDL_Color{255, 255, 255, 255})
                                : nullptr;
        // Null parts are stored as well, because the loop below matches `parts[i]` with `runs[i]`.
        parts.push_back(part);
        if (!part) continue;
        total += part->w;
        ascent = std::max(ascent, TTF_FontAscent(run.font));
        below = std::max(below, part->h - TTF_FontAscent(run.font));
    }
    SDL_Surface* surface = nullptr;
    if (parts.size() == 1) {
        // A lone part becomes the surface itself and is freed once, after the upload. In the other
        // branch the parts are copied and freed separately.
        surface = parts.front();
    } else if (total > 0) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, total, ascent + below, 32, SDL_PIXELFORMAT_ARGB8888);
        int x = 0;
        for (size_t i = 0; surface && i < parts.size(); ++i) {
            if (!parts[i]) continue;
            // Copies the pixels with their alpha as they are. Blending them onto the transparent
            // surface would alter the soft edges of the letters.
            SDL_SetSurfaceBlendMode(parts[i], SDL_BLENDMODE_NONE);
            SDL_Rect to{x, ascent - TTF_FontAscent(runs[i].font), parts[i]->w, parts[i]->h};
            SDL_BlitSurface(parts[i], nullptr, surface, &to);
            x += parts[i]->w;
        }
        for (SDL_Surface* part : parts)
            if (part) SDL_FreeSurface(part);
    }
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    width = surface->w;
    height = surface->h;
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    lines[key] = CachedLine{texture, width, height, true};
    return texture;
}

void TextPainter::DrawLine(const std::string& line, float x, float y, const TextStyle& style) {
    if (line.empty() || style.color.a <= 0) return;
    int w = 0, h = 0;
    SDL_Texture* texture = LineTexture(line, style.pixelSize, style.bold, w, h);
    if (!texture) return;
    // Below this size a shadow only blurs the letters.
    if (style.shadow && style.pixelSize >= SmallestShadowedPixelSize) {
        // The shadow is the same texture tinted dark and drawn first, so the text covers it. The
        // offset is a sixteenth of the size but at least one pixel: size 32 gives 2, size 14 gives
        // 1.
        const float offset = std::max(1.0f, style.pixelSize / 16.0f);
        SDL_SetTextureColorMod(texture, 40, 30, 20);
        SDL_SetTextureAlphaMod(texture, Byte(style.color.a * 0.55f));
        SDL_FRect shadowRect{x + offset, y + offset, static_cast<float>(w), static_cast<float>(h)};
        SDL_RenderCopyF(renderer, texture, nullptr, &shadowRect);
    }
    // Tint and alpha stay on the cached texture after a draw, so both are set again before each
    // copy.
    SDL_SetTextureColorMod(texture, Byte(style.color.r), Byte(style.color.g), Byte(style.color.b));
    SDL_SetTextureAlphaMod(texture, Byte(style.color.a));
    SDL_FRect target{x, y, static_cast<float>(w), static_cast<float>(h)};
    SDL_RenderCopyF(renderer, texture, nullptr, &target);
}

void TextPainter::DrawLineTurned(const std::string& line, Engine::Vec2 centre, float degrees, const TextStyle& style) {
    if (line.empty() || style.color.a <= 0) return;
    int w = 0, h = 0;
    SDL_Texture* texture = LineTexture(line, style.pixelSize, style.bold, w, h);
    if (!texture) return;
    const SDL_FRect target{centre.x - static_cast<float>(w) / 2, centre.y - static_cast<float>(h) / 2,
                           static_cast<float>(w), static_cast<float>(h)};
    if (style.shadow) {
        const float offset = std::max(1.0f, style.pixelSize / 16.0f);
        SDL_SetTextureColorMod(texture, 40, 30, 20);
        SDL_SetTextureAlphaMod(texture, Byte(style.color.a * 0.55f));
        // The offset is applied before turning, and each copy turns about its own centre, so the
        // shadow falls to the lower right on screen at any angle.
        const SDL_FRect shadowRect{target.x + offset, target.y + offset, target.w, target.h};
        SDL_RenderCopyExF(renderer, texture, nullptr, &shadowRect, degrees, nullptr, SDL_FLIP_NONE);
    }
    SDL_SetTextureColorMod(texture, Byte(style.color.r), Byte(style.color.g), Byte(style.color.b));
    SDL_SetTextureAlphaMod(texture, Byte(style.color.a));
    SDL_RenderCopyExF(renderer, texture, nullptr, &target, degrees, nullptr, SDL_FLIP_NONE);
}

void TextPainter::Draw(const std::string& text, const Engine::Rect& rect, const TextStyle& style) {
    if (text.empty() || style.color.a <= 0) return;
    // Without wrapping this stands as it is: one line at the style's size, which may run past the
    // rect.
    FittedText fitted{style.pixelSize, {text}};
    if (style.wrap) {
        // The measuring functions carry the style's weight, so fitting uses the same fonts as
        // drawing.
        const TextMeasure measure{[&](const std::string& line, int size) { return LineWidth(line, size, style.bold); },
                                  [&](int size) { return LineHeight(size, style.bold); }};
        fitted =
            FitText(text, rect.width, rect.height, std::clamp(style.pixelSize, MinPixelSize, MaxPixelSize), measure);
    }
    TextStyle sized = style;
    sized.pixelSize = fitted.pixelSize;
    const int lineHeight = LineHeight(sized.pixelSize, sized.bold);
    const float blockHeight = static_cast<float>(lineHeight) * static_cast<float>(fitted.lines.size());
    // Centred unless the alignment says otherwise: two lines of 20 in a rect 60 high start 10
    // below its top. A block taller than the rect sticks out equally above and below.
    float y = rect.y + (rect.height - blockHeight) / 2;
    if (IsTop(style.alignment)) y = rect.y;
    if (IsBottom(style.alignment)) y = rect.y + rect.height - blockHeight;
    for (const auto& line : fitted.lines) {
        const float w = static_cast<float>(LineWidth(line, sized.pixelSize, sized.bold));
        float x = rect.x + (rect.width - w) / 2;
        if (IsHorizontalLeft(style.alignment)) x = rect.x;
        if (IsHorizontalRight(style.alignment)) x = rect.x + rect.width - w;
        // Whole pixels keep the texture from being resampled, which would blur the letters. `y`
        // itself stays unrounded, so rounding does not add up over the lines.
        DrawLine(line, std::round(x), std::round(y), sized);
        y += static_cast<float>(lineHeight);
    }
}

// A line drawn since the last call loses its mark and stays; one still unmarked is destroyed. A
// line therefore survives the frame it was last drawn in and goes at the end of the next.
void TextPainter::EndFrame() {
    for (auto it = lines.begin(); it != lines.end();) {
        if (!it->second.used) {
            SDL_DestroyTexture(it->second.texture);
            it = lines.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

}  // namespace Desktop
