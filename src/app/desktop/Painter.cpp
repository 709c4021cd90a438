/*
 * Turns drawing in output pixels into calls on an SDL renderer that it is handed and does not
 * destroy. A circle is a rounded rect, and a rounded rect with a radius of a pixel or more becomes
 * a triangle list for Triangles, which picks the blending. Sprites get their textures from
 * TextureOf, which keeps one for each picture and number of halvings until the picture is gone.
 * Blend mode, clip and texture tint stay set between calls, so a method sets what it needs or puts
 * back what others rely on.
 */
#include "app/desktop/Painter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace Desktop {
namespace {

// Clamps before scaling, so that 1.2 gives 255 instead of wrapping round; 0.5 gives 127.5, rounded
// to 128.
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

SDL_Color ToSdl(Engine::Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

SDL_Vertex Vertex(float x, float y, Engine::Color c, float u = 0, float v = 0) {
    return SDL_Vertex{SDL_FPoint{x, y}, ToSdl(c), SDL_FPoint{u, v}};
}

// Six halvings make each side 1/64: 4096 pixels become 64.
constexpr int MostHalvings = 6;
constexpr float QuickTurnPixels = 256;  // smaller pictures are turned smoothly all the same

// Half the width and height, each pixel the average of four weighted by their alpha, so that
// clear pixels do not darken the edges.
Engine::Picture Halved(const Engine::Picture& from) {
    Engine::Picture to;
    // Odd sizes round down: of 5 columns the result has 2, made from the first 4. A side of one
    // pixel stays one.
    to.width = std::max(1, from.width / 2);
    to.height = std::max(1, from.height / 2);
    to.rgba.resize(static_cast<size_t>(to.width) * static_cast<size_t>(to.height) * 4);
    // Byte offset of a source pixel. The clamping matters for a side of one pixel, where 2 * x + 1
    // would lie outside; the same pixel is then counted twice.
    auto at = [&](int x, int y) {
        return (static_cast<size_t>(std::min(y, from.height - 1)) * static_cast<size_t>(from.width) +
                static_cast<size_t>(std::min(x, from.width - 1))) *
               4;
    };
    for (int y = 0; y < to.height; ++y) {
        for (int x = 0; x < to.width; ++x) {
            float sum[3] = {0, 0, 0};
            float alpha = 0;
            for (const size_t i :
                 {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1)}) {
                const float a = from.rgba[i + 3];
                for (int c = 0; c < 3; ++c) sum[c] += from.rgba[i + c] * a;
                alpha += a;
            }
            const size_t o = (static_cast<size_t>(y) * static_cast<size_t>(to.width) + static_cast<size_t>(x)) * 4;
            // One opaque pixel with red 200 beside three clear ones gives 200 * 255 / 255 = 200,
            // not 50. Four clear pixels have no weight to divide by and become black.
            for (int c = 0; c < 3; ++c)
                to.rgba[o + c] = static_cast<uint8_t>(alpha > 0 ? std::lround(sum[c] / alpha) : 0);
            // Alpha itself is a plain average: the same four pixels give 255 / 4, rounded to 64.
            to.rgba[o + 3] = static_cast<uint8_t>(std::lround(alpha / 4));
        }
    }
    return to;
}

// How often a picture of `size` pixels can be halved and still be at least the drawn size.
int HalvingsFor(float pictureSize, float drawnSize) {
    // A 1024 pixel side drawn at 200 goes to 512 and 256 and stops, as 128 would have to be
    // stretched: 2 halvings. A drawn size of zero gives none.
    int halvings = 0;
    while (halvings < MostHalvings && drawnSize > 0 && pictureSize / 2 >= drawnSize) {
        pictureSize /= 2;
        ++halvings;
    }
    return halvings;
}

}  // namespace

Painter::Painter(SDL_Renderer* renderer, bool quickTurns) : renderer(renderer), quickTurns(quickTurns) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

// Must run while the renderer still exists, because destroying an SDL renderer frees its textures
// as well.
Painter::~Painter() {
    if (gradient.texture) SDL_DestroyTexture(gradient.texture);
    for (auto& [key, cached] : textures) SDL_DestroyTexture(cached.texture);
}

// The cache holds its pictures weakly, so an entry expires when the last owner elsewhere lets go.
// erase returns the next entry, which keeps the walk valid.
void Painter::EndFrame() {
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.picture.expired()) {
            SDL_DestroyTexture(it->second.texture);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

int Painter::TakeAwaitedPictures() { return std::exchange(awaitedPictures, 0); }

// The colour's alpha is ignored, and SDL clears the whole output even while a clip is set.
void Painter::Clear(Engine::Color color) {
    SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, 255);
    SDL_RenderClear(renderer);
}

void Painter::FillRect(const Engine::Rect& rect, Engine::Color color) {
    if (color.a <= 0 || rect.width <= 0 || rect.height <= 0) return;
    SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    SDL_FRect r{rect.x, rect.y, rect.width, rect.height};
    SDL_RenderFillRectF(renderer, &r);
}

void Painter::FillRoundedRect(const Engine::Rect& rect, float radius, Engine::Color color) {
    if (color.a <= 0 || rect.width <= 0 || rect.height <= 0) return;
    // At most half the short side, or the corner arcs would cross: radius 50 on a 100 by 20 rect
    // becomes 10, a pill.
    radius = std::clamp(radius, 0.0f, std::min(rect.width, rect.height) / 2);
    if (radius < 1) return FillRect(rect, color);
    // A fan around the centre through the four corner arcs.
    constexpr int arcSteps = 8;
    const float pi = std::numbers::pi_v<float>;
    // Arc centres in the order top right, top left, bottom left, bottom right. With y pointing
    // down and the sine subtracted, the growing angle runs anticlockwise on the screen, so the
    // outline is one unbroken loop.
    const float cx[4] = {rect.x + rect.width - radius, rect.x + radius, rect.x + radius, rect.x + rect.width - radius};
    const float cy[4] = {rect.y + radius, rect.y + radius, rect.y + rect.height - radius,
                         rect.y + rect.height - radius};
    std::vector<Engine::Vec2> outline, normals;
    for (int corner = 0; corner < 4; ++corner) {
        // Both ends of each arc are included, 9 points a corner and 36 in all. The straight sides
        // arise where one arc's last point is joined to the next arc's first.
        for (int i = 0; i <= arcSteps; ++i) {
            float angle = pi / 2 * (corner + static_cast<float>(i) / arcSteps);
            outline.push_back({cx[corner] + std::cos(angle) * radius, cy[corner] - std::sin(angle) * radius});
            normals.push_back({std::cos(angle), -std::sin(angle)});
        }
    }
    std::vector<PaintVertex> tris;
    // Nine vertices for each outline point: three for its slice of the fan, six for its piece of
    // the soft edge.
    tris.reserve(outline.size() * 9);
    const Engine::Vec2 centre = rect.Center();
    // Same colour with no alpha, so the edge fades in opacity alone and does not darken on its way
    // to clear.
    const Engine::Color clear{color.r, color.g, color.b, 0};
    for (size_t i = 0; i < outline.size(); ++i) {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % outline.size()];
        tris.push_back({centre.x, centre.y, color});
        tris.push_back({a.x, a.y, color});
        tris.push_back({b.x, b.y, color});
    }
    // A pixel-wide band fading outwards: the soft edge. After the fill, which it does not
    // overlap, so that an opaque fill goes to the renderer in one piece.
    for (size_t i = 0; i < outline.size(); ++i) {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % outline.size()];
        const Engine::Vec2 na = normals[i], nb = normals[(i + 1) % outline.size()];
        // The normals have length one, so the band reaches one pixel beyond the rect.
        const Engine::Vec2 ao{a.x + na.x, a.y + na.y}, bo{b.x + nb.x, b.y + nb.y};
        tris.push_back({a.x, a.y, color});
        tris.push_back({ao.x, ao.y, clear});
        tris.push_back({bo.x, bo.y, clear});
        tris.push_back({a.x, a.y, color});
        tris.push_back({bo.x, bo.y, clear});
        tris.push_back({b.x, b.y, color});
    }
    Triangles(tris);
}

void Painter::FillCircle(Engine::Vec2 centre, float radius, Engine::Color color) {
    // With the radius half the side, the four arc centres fall together and the outline is a
    // circle. Below a radius of one pixel it is drawn as a small square.
    FillRoundedRect({centre.x - radius, centre.y - radius, radius * 2, radius * 2}, radius, color);
}

void Painter::FillGradient(const Engine::Rect& rect, Engine::Color top, Engine::Color bottom) {
    if (top.a >= 1 && bottom.a >= 1 && rect.width >= 1 && rect.height >= 1) {
        // Opaque, as the sky is: a picture made once and copied, far cheaper than shading
        // every pixel of the screen again each frame.
        if (SDL_Texture* texture = GradientTexture(static_cast<int>(std::lround(rect.width)),
                                                   static_cast<int>(std::lround(rect.height)), top, bottom)) {
            const SDL_FRect target{rect.x, rect.y, rect.width, rect.height};
            SDL_RenderCopyF(renderer, texture, nullptr, &target);
            return;
        }
    }
    // Reached for see-through or very small gradients and when no texture could be made. SDL
    // shades between the corner colours and blends with the renderer's draw blend mode, which the
    // constructor, FillRect and Triangles leave at blending.
    std::vector<SDL_Vertex> v{Vertex(rect.x, rect.y, top), Vertex(rect.x + rect.width, rect.y, top),
                              Vertex(rect.x + rect.width, rect.y + rect.height, bottom),
                              Vertex(rect.x, rect.y + rect.height, bottom)};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, nullptr, v.data(), 4, indices, 6);
}

// Holds a single gradient: a call with another size or colour replaces it, and a texture returned
// earlier is then destroyed. Callers should use the result at once.
SDL_Texture* Painter::GradientTexture(int width, int height, Engine::Color top, Engine::Color bottom) {
    const bool same = gradient.texture && gradient.width == width && gradient.height == height && gradient.top == top &&
                      gradient.bottom == bottom;
    if (same) return gradient.texture;
    if (gradient.texture) SDL_DestroyTexture(gradient.texture);
    // Emptied before the new texture is made, so that a failure leaves no pointer to the destroyed
    // one.
    gradient = {};
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture) return nullptr;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        // Shaded at the pixel's centre, as the renderer shades a triangle.
        const float f = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        const uint8_t row[4] = {Byte(top.r + (bottom.r - top.r) * f), Byte(top.g + (bottom.g - top.g) * f),
                                Byte(top.b + (bottom.b - top.b) * f), 255};
        uint8_t* out = rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x) std::memcpy(out + static_cast<size_t>(x) * 4, row, 4);
    }
    SDL_UpdateTexture(texture, nullptr, rgba.data(), width * 4);
    // Opaque pixels need no blending, so the copy simply overwrites.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    gradient = {texture, width, height, top, bottom};
    return texture;
}

// Returns null for a missing or invalid picture or when SDL makes no texture; a failure is not
// cached, so the next call tries again. The cache owns the texture, so callers must not destroy
// it.
SDL_Texture* Painter::TextureOf(const Engine::Sprite& sprite, int halvings) {
    const auto& picture = sprite.picture;
    if (!picture || !picture->Valid()) return nullptr;
    const auto key = std::make_pair(picture.get(), halvings);
    auto found = textures.find(key);
    // The key is a bare address, which a new picture may get after an old one is freed. The weak
    // pointer tells them apart: an expired entry is thrown away and made anew, even before
    // EndFrame has run.
    if (found != textures.end() && !found->second.picture.expired()) return found->second.texture;
    if (found != textures.end()) {
        SDL_DestroyTexture(found->second.texture);
        textures.erase(found);
    }
    Engine::Picture smaller;
    const Engine::Picture* source = picture.get();
    // Each round halves the previous result. Halved returns a new picture before `smaller` is
    // overwritten, so reading from it meanwhile is fine. It stops early once a side is down to one
    // pixel.
    for (int i = 0; i < halvings && source->width > 1 && source->height > 1; ++i) {
        smaller = Halved(*source);
        source = &smaller;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, source->width, source->height);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, source->rgba.data(), source->width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    textures[key] = CachedTexture{picture, texture};
    return texture;
}

// Draws nothing when clear, empty or filled to zero. A sprite whose picture is still absent is
// counted in awaitedPictures instead.
void Painter::DrawSprite(const Engine::Sprite& sprite, const Engine::Rect& rect, Engine::Color tint, float fill,
                         bool flipX, bool flipY, float degrees) {
    if (tint.a <= 0 || rect.width <= 0 || rect.height <= 0 || fill <= 0) return;
    if (!sprite.picture) {
        ++awaitedPictures;
        return;
    }
    // The axis that allows fewer halvings decides, so that neither is shrunk too far: 1024 by 256
    // drawn at 200 by 200 allows 2 and 0, so the full picture is used.
    const int halvings = std::min(HalvingsFor(static_cast<float>(sprite.picture->width), rect.width),
                                  HalvingsFor(static_cast<float>(sprite.picture->height), rect.height));
    SDL_Texture* texture = TextureOf(sprite, halvings);
    // A picture that yields no texture shows as a plain rect in the tint colour.
    if (!texture) return FillRect(rect, tint);
    int textureWidth = 0, textureHeight = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &textureWidth, &textureHeight);
    SDL_Color c = ToSdl(tint);
    // Tint and alpha stay on the cached texture, so they are set for each drawing and not just
    // when they differ from white.
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    fill = std::min(fill, 1.0f);
    // Source and target are cut by the same share, which keeps the scale: fill 0.25 of a 200 pixel
    // texture drawn 400 wide copies 50 pixels onto 100. At least one source column is kept for
    // tiny fills.
    SDL_Rect source{0, 0, std::max(1, static_cast<int>(std::lround(textureWidth * fill))), textureHeight};
    SDL_FRect target{rect.x, rect.y, rect.width * fill, rect.height};
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    const bool rough = quickTurns && degrees != 0 && std::max(rect.width, rect.height) > QuickTurnPixels;
    if (rough) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    SDL_RenderCopyExF(renderer, texture, &source, &target, degrees, nullptr, static_cast<SDL_RendererFlip>(flip));
    // The scale mode also stays on the texture, which later drawings share, so smoothing is put
    // back.
    if (rough) SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
}

// Takes the vertices in threes. A sprite without a picture is counted and skipped; one whose
// texture cannot be made is drawn in the vertex colours alone.
void Painter::Triangles(const std::vector<PaintVertex>& vertices, const Engine::Sprite* sprite) {
    if (vertices.size() < 3) return;
    if (sprite && !sprite->picture) {
        ++awaitedPictures;
        return;
    }
    SDL_Texture* texture = sprite ? TextureOf(*sprite) : nullptr;
    if (texture) {
        // Undoes the tint that DrawSprite may have left on the same cached texture; here the
        // vertex colours do the tinting.
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    // Leftover vertices that make no whole triangle are dropped: 8 become 6.
    const size_t count = vertices.size() / 3 * 3;
    std::vector<SDL_Vertex> converted;
    converted.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const PaintVertex& v = vertices[i];
        converted.push_back(Vertex(v.x, v.y, v.color, v.u, v.v));
    }
    if (texture) {
        SDL_RenderGeometry(renderer, texture, converted.data(), static_cast<int>(count), nullptr, 0);
        return;
    }
    // Opaque triangles go unblended: SDL's software renderer blends a triangle through a
    // scratch picture of its whole bounding box, which for the ground is the whole screen.
    // Runs keep their order, so overlaps look as before.
    auto opaque = [&](size_t t) {
        return converted[t].color.a == 255 && converted[t + 1].color.a == 255 && converted[t + 2].color.a == 255;
    };
    // Each pass draws the longest run of the same kind. An opaque rounded rect takes two calls:
    // 108 fan vertices unblended, then 216 edge vertices blended.
    for (size_t start = 0; start < count;) {
        const bool run = opaque(start);
        size_t end = start + 3;
        while (end < count && opaque(end) == run) end += 3;
        SDL_SetRenderDrawBlendMode(renderer, run ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(renderer, nullptr, converted.data() + start, static_cast<int>(end - start), nullptr, 0);
        start = end;
    }
    // FillGradient's triangles rely on the draw blend mode they find, so it goes back to blending.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

void Painter::SetClip(const Engine::Rect* rect) {
    if (!rect && !bound) {
        SDL_RenderSetClipRect(renderer, nullptr);
        return;
    }
    // Every pixel the rect touches.
    auto pixels = [](const Engine::Rect& r) {
        // Rounds outwards: x 10.4 with width 5.2 ends at 15.6 and becomes pixels 10 to 16, a width
        // of 6.
        const int x = static_cast<int>(std::floor(r.x)), y = static_cast<int>(std::floor(r.y));
        return SDL_Rect{x, y, static_cast<int>(std::ceil(r.x + r.width)) - x,
                        static_cast<int>(std::ceil(r.y + r.height)) - y};
    };
    // Without a rect of its own the clip is the bound; with both it is their overlap.
    SDL_Rect clip = pixels(rect ? *rect : *bound);
    if (rect && bound) {
        const SDL_Rect limit = pixels(*bound);
        SDL_Rect both{};
        // No overlap becomes an empty rect, which the check below turns into one that hides
        // everything.
        if (!SDL_IntersectRect(&clip, &limit, &both)) both = {limit.x, limit.y, 0, 0};
        clip = both;
    }
    // An empty rect would mean no clipping at all; a one-pixel-off rect draws nothing.
    if (clip.w <= 0 || clip.h <= 0) clip = {-1, -1, 1, 1};
    SDL_RenderSetClipRect(renderer, &clip);
}

// Copies the rect, so the caller need not keep it. The closing SetClip replaces any clip set
// before, so a narrower clip has to be set after the bound.
void Painter::SetBound(const Engine::Rect* rect) {
    if (rect) {
        bound = *rect;
    } else {
        bound.reset();
    }
    SetClip(nullptr);
}

}  // namespace Desktop
