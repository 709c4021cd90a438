/*
 * Paints a fortune wheel from back to front: stand, shadow, rim rings, turning disc, lamps, hub
 * and pointer. Draw asks DiscOf for a texture of the sectors at rotation 0 and lets SDL turn the
 * copy; when no texture can be had, DrawDisc paints the turned sectors straight into the output.
 * The textures belong to the `discs` map, and DiscOf marks the one it is asked for as used.
 * EndFrame has to follow the frame's draws, since it frees unmarked discs and clears the marks for
 * the next frame.
 */
#include "app/desktop/WheelPainter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/desktop/Painter.h"
#include "app/desktop/TextPainter.h"
#include "app/desktop/TurnedSprite.h"
#include "engine/FortuneWheel.h"

namespace Desktop {
namespace {

using Engine::Color;
using Engine::Vec2;

constexpr Color Gold{0.98f, 0.78f, 0.22f, 1};
constexpr Color GoldDark{0.78f, 0.52f, 0.1f, 1};
constexpr Color RimRed{0.5f, 0.08f, 0.16f, 1};
constexpr Color Wood{0.55f, 0.16f, 0.2f, 1};
constexpr Color LampOn{1, 0.97f, 0.7f, 1};
constexpr Color LampGlow{1, 0.9f, 0.35f, 0.4f};
constexpr Color LampOff{0.6f, 0.38f, 0.22f, 1};
constexpr Color PointerRed{0.86f, 0.12f, 0.16f, 1};
constexpr float PointerSwing = 14;  // degrees at a full knock

constexpr int ArcSteps = 10;  // per sector

Color Faded(Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }
Color Lighter(Color c, float t) { return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a}; }
Color Darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

float Radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180; }

// A point `radius` out from `centre` at `degrees` clockwise from the top (output y grows down).
Vec2 At(Vec2 centre, float radius, float degrees) {
    const float a = Radians(degrees);
    return {centre.x + radius * std::sin(a), centre.y - radius * std::cos(a)};
}

void Push(std::vector<PaintVertex>& tris, Vec2 p, Color c) { tris.push_back({p.x, p.y, c}); }

// A wedge from `from` to `to` degrees: lighter at the hub, the sector's colour at the rim.
void Wedge(std::vector<PaintVertex>& tris, Vec2 centre, float radius, float from, float to, Color color) {
    // The corners of a slice differ in colour and the renderer blends between them, which makes
    // the sheen. Neighbouring slices work out their shared angle by the same formula, so no gap
    // opens between them.
    const Color hub = Lighter(color, 0.35f);
    const Color rim = Darker(color, 0.9f);
    for (int i = 0; i < ArcSteps; ++i) {
        const float a = from + (to - from) * static_cast<float>(i) / ArcSteps;
        const float b = from + (to - from) * static_cast<float>(i + 1) / ArcSteps;
        Push(tris, centre, hub);
        Push(tris, At(centre, radius, a), rim);
        Push(tris, At(centre, radius, b), rim);
    }
}

// A straight band from `inner` to `outer` along `degrees`.
void Spoke(std::vector<PaintVertex>& tris, Vec2 centre, float inner, float outer, float degrees, float width, Color c) {
    const float a = Radians(degrees);
    // Outwards is (sin, -cos) with y growing down, so (cos, sin) lies square to it; half the width
    // goes to either side.
    const Vec2 side{std::cos(a) * width / 2, std::sin(a) * width / 2};
    const Vec2 p = At(centre, inner, degrees);
    const Vec2 q = At(centre, outer, degrees);
    for (Vec2 v : {p - side, p + side, q + side, p - side, q + side, q - side}) Push(tris, v, c);
}

void Stand(Painter& painter, Vec2 c, float r, float alpha) {
    std::vector<PaintVertex> tris;
    const Color side = Faded(Wood, alpha);
    const Color front = Faded(Darker(Wood, 0.8f), alpha);
    // Measures are shares of the wheel's radius. The legs start 0.2 below the centre, where the
    // rings painted later cover them, and end at 1.16, inside the base board that spans 1.1 to
    // 1.24. The stand therefore reaches below the wheel's own circle.
    const Vec2 topLeft{c.x - 0.14f * r, c.y + 0.2f * r};
    const Vec2 topRight{c.x + 0.14f * r, c.y + 0.2f * r};
    const Vec2 footLeft{c.x - 0.46f * r, c.y + 1.16f * r};
    const Vec2 footRight{c.x + 0.46f * r, c.y + 1.16f * r};
    for (Vec2 v : {topLeft, topRight, footRight, topLeft, footRight, footLeft}) Push(tris, v, side);
    painter.Triangles(tris);
    painter.FillRoundedRect({c.x - 0.62f * r, c.y + 1.1f * r, 1.24f * r, 0.14f * r}, 0.05f * r, front);
    painter.FillRoundedRect({c.x - 0.62f * r, c.y + 1.1f * r, 1.24f * r, 0.04f * r}, 0.02f * r,
                            Faded(Lighter(Wood, 0.3f), alpha));
}

void Lamps(Painter& painter, const Engine::FortuneWheel& wheel, Vec2 c, float r, float alpha) {
    const int count = std::max(wheel.lampCount, 0);
    for (int k = 0; k < count; ++k) {
        // The half step keeps lamps away from the very top, where the pointer sits: 12 lamps stand
        // at 15, 45, 75 degrees and so on.
        const float angle = 360.0f * (static_cast<float>(k) + 0.5f) / static_cast<float>(count);
        // 0.955 is the middle of the dark gold ring that Draw leaves visible between 0.925 and
        // 0.985.
        const Vec2 p = At(c, 0.955f * r, angle);
        if (wheel.LampLit(k)) {
            painter.FillCircle(p, 0.05f * r, Faded(LampGlow, alpha));
            painter.FillCircle(p, 0.027f * r, Faded(LampOn, alpha));
        } else {
            painter.FillCircle(p, 0.023f * r, Faded(LampOff, alpha));
        }
    }
}

// The sectors' colours, spokes, pictures and labels, turned by `turn` degrees from rotation 0.
void DrawDisc(Painter& painter, TextPainter& text, const Engine::FortuneWheel& wheel, Vec2 c, float r, float turn,
              float alpha) {
    const float disc = 0.9f * r;
    const int n = wheel.SectorCount();
    const float width = wheel.SectorWidth();
    // A sector is centred on its angle, so at rotation 0 sector 0 lies under the pointer. With a
    // width of 45, sector 1 spans 22.5 to 67.5 degrees.
    auto angleOf = [&](int i) { return turn + static_cast<float>(i) * width; };
    std::vector<PaintVertex> tris;
    if (n == 0) {
        Wedge(tris, c, disc, 0, 360, Faded(Color::White(), alpha));
    } else {
        for (int i = 0; i < n; ++i) {
            const float middle = angleOf(i);
            Wedge(tris, c, disc, middle - width / 2, middle + width / 2,
                  Faded(wheel.sectors[static_cast<size_t>(i)].color, alpha));
        }
        // A pass of its own after the wedges: a spoke lies on the border of two sectors, and the
        // wedge drawn after it would cover half of it.
        for (int i = 0; i < n; ++i)
            Spoke(tris, c, 0.16f * r, disc, angleOf(i) - width / 2, 0.016f * r, Faded(Gold, alpha));
    }
    painter.Triangles(tris);

    TextStyle label;
    label.pixelSize = std::max(8, static_cast<int>(std::lround(0.085f * r)));
    label.color = Faded(Color::White(), alpha);
    label.shadow = true;
    const float picture = 0.3f * r;
    for (int i = 0; i < n; ++i) {
        const Engine::WheelSector& sector = wheel.sectors[static_cast<size_t>(i)];
        const float angle = angleOf(i);
        if (sector.picture)
            DrawTurnedSprite(painter, *sector.picture, At(c, 0.64f * r, angle), {picture, picture}, angle,
                             Faded(Color::White(), alpha));
        if (!sector.label.empty()) text.DrawLineTurned(sector.label, At(c, 0.37f * r, angle), angle, label);
    }
}

void Pointer(Painter& painter, const Engine::FortuneWheel& wheel, Vec2 c, float r, float alpha) {
    const float swing = -PointerSwing * wheel.PointerKick();
    const Vec2 pivot{c.x, c.y - 1.0f * r};
    const Vec2 size{0.24f * r, 0.34f * r};
    // The picture's cap turns about the pivot; its tip reaches into the sectors.
    const Vec2 centre = At(pivot, -0.06f * r, swing);
    if (wheel.pointerPicture) {
        DrawTurnedSprite(painter, *wheel.pointerPicture, centre, size, swing, Faded(Color::White(), alpha));
        return;
    }
    std::vector<PaintVertex> tris;
    // A negative radius points away from the angle, so at rest the tip hangs below the pivot. A
    // kick of 1 gives a swing of -14 degrees, which moves the tip right by 0.24 * sin 14, about
    // 0.06 of the radius.
    const Vec2 tip = At(pivot, -0.24f * r, swing);
    const Vec2 left = At(pivot, 0.09f * r, swing - 90);
    const Vec2 right = At(pivot, 0.09f * r, swing + 90);
    for (Vec2 v : {left, right, tip}) Push(tris, v, Faded(PointerRed, alpha));
    painter.Triangles(tris);
    painter.FillCircle(pivot, 0.09f * r, Faded(Gold, alpha));
}

bool SameLooks(const std::vector<Engine::WheelSector>& a, const std::vector<Engine::WheelSector>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.color == y.color && x.picture == y.picture && x.label == y.label;
    });
}

}  // namespace

WheelPainter::~WheelPainter() {
    // SDL frees a renderer's textures along with it, so this must run while the renderer still
    // lives.
    for (auto& [id, disc] : discs) SDL_DestroyTexture(disc.texture);
}

void WheelPainter::EndFrame() {
    for (auto it = discs.begin(); it != discs.end();) {
        if (!it->second.used) {
            SDL_DestroyTexture(it->second.texture);
            it = discs.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

SDL_Texture* WheelPainter::DiscOf(const Engine::FortuneWheel& wheel, float radius, int& size) {
    Disc& cached = discs[wheel.CreationId()];
    cached.used = true;
    // The radius is compared with the one the disc was made for, not with last frame's, so slow
    // growth still leads to a new disc once it adds up to half a pixel.
    if (cached.texture && std::fabs(cached.radius - radius) < 0.5f && SameLooks(cached.sectors, wheel.sectors)) {
        size = cached.size;
        return cached.texture;
    }
    if (cached.texture) SDL_DestroyTexture(cached.texture);
    // Forgotten before anything below can fail: the entry then holds no freed texture, and the
    // next call tries again.
    cached.texture = nullptr;
    SDL_Renderer* renderer = painter.Renderer();
    // The disc's radius is 0.9 of the wheel's, hence 1.8 across; the 4 leaves two spare pixels on
    // each side. A radius of 200 gives 364.
    cached.size = static_cast<int>(std::ceil(1.8f * radius)) + 4;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, cached.size, cached.size);
    if (!texture) return nullptr;
    // A disc is made in the middle of painting, so the target in use has to be put back for what
    // Draw paints next.
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    if (SDL_SetRenderTarget(renderer, texture) != 0) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    // A new target texture has undefined contents; clearing it to transparent lets the rim show
    // around the disc.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const float half = static_cast<float>(cached.size) / 2;
    // Rotation 0 and full alpha, because Draw applies both to the copy; a turn or a fade then
    // needs no new disc.
    DrawDisc(painter, text, wheel, {half, half}, radius, 0, 1);
    SDL_SetRenderTarget(renderer, previous);
    cached.texture = texture;
    cached.radius = radius;
    cached.sectors = wheel.sectors;
    size = cached.size;
    return texture;
}

void WheelPainter::Draw(const Engine::FortuneWheel& wheel, const Engine::Rect& out, float alpha) {
    const float r = std::min(out.width, out.height) / 2;
    // A wheel skipped here does not ask for its disc, so the next EndFrame frees the texture.
    if (r < 4 || alpha <= 0) return;
    const Vec2 c = out.Center();
    Stand(painter, c, r, alpha);
    painter.FillCircle({c.x, c.y + 0.035f * r}, 1.01f * r, Faded({0, 0, 0, 0.3f}, alpha));
    painter.FillCircle(c, r, Faded(Gold, alpha));
    painter.FillCircle(c, 0.985f * r, Faded(GoldDark, alpha));
    painter.FillCircle(c, 0.925f * r, Faded(RimRed, alpha));

    int size = 0;
    if (SDL_Texture* disc = DiscOf(wheel, r, size)) {
        const float s = static_cast<float>(size);
        const SDL_FRect target{c.x - s / 2, c.y - s / 2, s, s};
        SDL_SetTextureAlphaMod(disc, static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255)));
        // A turning wheel is a blur to the eye: it may be turned the quick way.
        SDL_SetTextureScaleMode(
            disc, painter.QuickTurns() && wheel.IsSpinning() ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        // Without a given centre SDL turns about the target's middle, clockwise for positive
        // angles, the same sense as At. Both branches therefore put a sector in the same place.
        SDL_RenderCopyExF(painter.Renderer(), disc, nullptr, &target, wheel.Rotation(), nullptr, SDL_FLIP_NONE);
    } else {
        DrawDisc(painter, text, wheel, c, r, wheel.Rotation(), alpha);
    }

    Lamps(painter, wheel, c, r, alpha);
    painter.FillCircle(c, 0.19f * r, Faded(GoldDark, alpha));
    painter.FillCircle(c, 0.17f * r, Faded(Gold, alpha));
    Pointer(painter, wheel, c, r, alpha);
}

}  // namespace Desktop
