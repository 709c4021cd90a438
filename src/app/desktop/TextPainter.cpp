#include "app/desktop/TextPainter.h"

#include "common/Utf8.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace Desktop {
namespace {

constexpr int MinPixelSize = 4;
constexpr int MaxPixelSize = 400;

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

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
    if (TTF_Init() != 0) {
        error = std::string("SDL2_ttf did not start: ") + TTF_GetError();
        return nullptr;
    }
    std::unique_ptr<TextPainter> painter(new TextPainter(renderer, fonts));
    if (!painter->Font(14, false)) {
        error = "cannot open the font " + fonts.regular.string() + ": " + TTF_GetError() +
                "; reinstall fonts-dejavu-core or set MV_FONT to another .ttf file";
        return nullptr;
    }
    return painter;
}

TextPainter::TextPainter(SDL_Renderer* renderer, FontFiles fonts) : renderer(renderer), fonts(std::move(fonts)) {}

TextPainter::~TextPainter() {
    for (auto& [key, line] : lines) SDL_DestroyTexture(line.texture);
    for (auto& [key, font] : openFonts)
        if (font) TTF_CloseFont(font);
    TTF_Quit();
}

TTF_Font* TextPainter::Font(int pixelSize, bool bold) {
    pixelSize = std::clamp(pixelSize, MinPixelSize, MaxPixelSize);
    auto key = std::make_pair(pixelSize, bold);
    if (auto found = openFonts.find(key); found != openFonts.end()) return found->second;
    TTF_Font* font = TTF_OpenFont((bold ? fonts.bold : fonts.regular).c_str(), pixelSize);
    if (font && bold && fonts.bold == fonts.regular) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    openFonts[key] = font;
    return font;
}

int TextPainter::LineWidth(const std::string& line, int pixelSize, bool bold) {
    TTF_Font* font = Font(pixelSize, bold);
    int w = 0, h = 0;
    if (!font || line.empty() || TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) return 0;
    return w;
}

int TextPainter::LineHeight(int pixelSize, bool bold) {
    TTF_Font* font = Font(pixelSize, bold);
    return font ? TTF_FontLineSkip(font) : pixelSize;
}

std::vector<std::string> TextPainter::Wrap(const std::string& text, int pixelSize, bool bold, float width) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        std::string line;
        size_t at = 0;
        while (at < paragraph.size()) {
            size_t wordEnd = paragraph.find(' ', at);
            if (wordEnd == std::string::npos) wordEnd = paragraph.size();
            std::string word = paragraph.substr(at, wordEnd - at);
            std::string candidate = line.empty() ? word : line + " " + word;
            if (line.empty() || LineWidth(candidate, pixelSize, bold) <= width) {
                line = candidate;
            } else {
                out.push_back(line);
                line = word;
            }
            // A word wider than the line is cut character by character.
            while (LineWidth(line, pixelSize, bold) > width && line.size() > 1) {
                size_t cut = 0, fits = 0;
                while (cut < line.size()) {
                    size_t next = cut + Common::Utf8CharBytes(line, cut);
                    if (LineWidth(line.substr(0, next), pixelSize, bold) > width) break;
                    fits = next;
                    cut = next;
                }
                if (fits == 0) fits = Common::Utf8CharBytes(line, 0);
                out.push_back(line.substr(0, fits));
                line = line.substr(fits);
            }
            at = wordEnd + 1;
        }
        out.push_back(line);
        if (end == text.size()) break;
        start = end + 1;
    }
    return out;
}

SDL_Texture* TextPainter::LineTexture(const std::string& line, int pixelSize, bool bold, int& width, int& height) {
    pixelSize = std::clamp(pixelSize, MinPixelSize, MaxPixelSize);
    auto key = std::make_tuple(line, pixelSize, bold);
    if (auto found = lines.find(key); found != lines.end()) {
        found->second.used = true;
        width = found->second.width;
        height = found->second.height;
        return found->second.texture;
    }
    TTF_Font* font = Font(pixelSize, bold);
    if (!font) return nullptr;
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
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
    if (style.shadow) {
        const float offset = std::max(1.0f, style.pixelSize / 16.0f);
        SDL_SetTextureColorMod(texture, 40, 30, 20);
        SDL_SetTextureAlphaMod(texture, Byte(style.color.a * 0.55f));
        SDL_FRect shadowRect{x + offset, y + offset, static_cast<float>(w), static_cast<float>(h)};
        SDL_RenderCopyF(renderer, texture, nullptr, &shadowRect);
    }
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
        const SDL_FRect shadowRect{target.x + offset, target.y + offset, target.w, target.h};
        SDL_RenderCopyExF(renderer, texture, nullptr, &shadowRect, degrees, nullptr, SDL_FLIP_NONE);
    }
    SDL_SetTextureColorMod(texture, Byte(style.color.r), Byte(style.color.g), Byte(style.color.b));
    SDL_SetTextureAlphaMod(texture, Byte(style.color.a));
    SDL_RenderCopyExF(renderer, texture, nullptr, &target, degrees, nullptr, SDL_FLIP_NONE);
}

void TextPainter::Draw(const std::string& text, const Engine::Rect& rect, const TextStyle& style) {
    if (text.empty() || style.color.a <= 0) return;
    const std::vector<std::string> wrapped =
        style.wrap ? Wrap(text, style.pixelSize, style.bold, std::max(rect.width, 1.0f)) : std::vector<std::string>{text};
    const int lineHeight = LineHeight(style.pixelSize, style.bold);
    const float blockHeight = static_cast<float>(lineHeight) * static_cast<float>(wrapped.size());
    float y = rect.y + (rect.height - blockHeight) / 2;
    if (IsTop(style.alignment)) y = rect.y;
    if (IsBottom(style.alignment)) y = rect.y + rect.height - blockHeight;
    for (const auto& line : wrapped) {
        const float w = static_cast<float>(LineWidth(line, style.pixelSize, style.bold));
        float x = rect.x + (rect.width - w) / 2;
        if (IsHorizontalLeft(style.alignment)) x = rect.x;
        if (IsHorizontalRight(style.alignment)) x = rect.x + rect.width - w;
        DrawLine(line, std::round(x), std::round(y), style);
        y += static_cast<float>(lineHeight);
    }
}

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
