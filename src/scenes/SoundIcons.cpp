/*
 * Rasterises two square RGBA icons in memory and turns them into sprites. A shape is a yes-or-no
 * test on a point in pixel coordinates, and Fill blends it over what the picture already holds, so
 * later shapes lie on top. Both icons start from the same speaker; Make then adds either the waves
 * or the cross.
 */
#include "scenes/SoundIcons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/ImageCodec.h"
#include "scenes/UiKit.h"

namespace Scenes {

namespace {

constexpr int Size = 128;
// Gives 16 samples a pixel: a shape that holds at 4 of them covers a quarter of it.
constexpr int Samples = 4;  // per axis, for smooth edges

using Shape = std::function<bool(float x, float y)>;

// Paints `color` where `inside` holds, weighted by how much of each pixel it covers.
void Fill(Engine::Picture& picture, Engine::Color color, const Shape& inside) {
    for (int py = 0; py < Size; ++py) {
        for (int px = 0; px < Size; ++px) {
            int hits = 0;
            for (int sy = 0; sy < Samples; ++sy)
                for (int sx = 0; sx < Samples; ++sx)
                    hits += inside(static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / Samples,
                                   static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / Samples);
            // Leaves the pixel as it was. With no cover and nothing underneath, alpha would be 0
            // and the division below undefined.
            if (hits == 0) continue;
            const float cover = color.a * static_cast<float>(hits) / (Samples * Samples);
            uint8_t* p = &picture.rgba[(static_cast<size_t>(py) * Size + static_cast<size_t>(px)) * 4];
            const float c[3] = {color.r, color.g, color.b};
            const float under = static_cast<float>(p[3]) / 255;
            // Source-over blending with colour stored unmultiplied. Half cover on an empty pixel
            // gives alpha 0.5 and a mixed value of c * 0.5 / 0.5 = c, so edges keep their full
            // colour instead of darkening.
            const float alpha = cover + under * (1 - cover);
            for (int k = 0; k < 3; ++k) {
                const float mixed = (c[k] * cover + static_cast<float>(p[k]) / 255 * under * (1 - cover)) / alpha;
                p[k] = static_cast<uint8_t>(std::lround(std::clamp(mixed, 0.0f, 1.0f) * 255));
            }
            p[3] = static_cast<uint8_t>(std::lround(alpha * 255));
        }
    }
}

// Distance from (x, y) to the segment from a to b.
float ToSegment(float x, float y, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    // The clamp holds the nearest point between the ends, which rounds the ends of a stroke. The
    // ends must differ, or this divides by zero.
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

Engine::Picture Speaker() {
    Engine::Picture picture;
    picture.width = picture.height = Size;
    // All zero is transparent, so the corners outside the disc stay clear.
    picture.rgba.assign(static_cast<size_t>(Size) * Size * 4, 0);
    Fill(picture, Cream, [](float x, float y) { return std::hypot(x - 64, y - 64) <= 62; });
    Fill(picture, Ink, [](float x, float y) {
        if (x >= 26 && x <= 48 && y >= 50 && y <= 78) return true;  // the box
        if (x < 46 || x > 70) return false;                         // the cone widens to the right
        // Half the cone's height: 14 at x = 46, equal to the box's, 25 at x = 58 and 36 at x = 70.
        const float half = 14 + (x - 46) * (36.0f - 14) / (70 - 46);
        return std::fabs(y - 64) <= half;
    });
    return picture;
}

Engine::SpritePtr Make(const char* name, bool on) {
    Engine::Picture picture = Speaker();
    if (on) {
        for (const float radius : {16.0f, 30.0f}) {
            Fill(picture, Ink, [radius](float x, float y) {
                // Zero points right, away from the cone. Each wave is a band 7 pixels thick, 54
                // degrees up and down; the outer one reaches x = 105.5, still inside the disc.
                const float angle = std::atan2(y - 64, x - 72);
                return std::fabs(std::hypot(x - 72, y - 64) - radius) <= 3.5f &&
                       std::fabs(angle) <= std::numbers::pi_v<float> * 0.3f;
            });
        }
    } else {
        Fill(picture, Engine::Color{0.86f, 0.2f, 0.2f, 1}, [](float x, float y) {
            return ToSegment(x, y, 80, 48, 106, 80) <= 4.5f || ToSegment(x, y, 80, 80, 106, 48) <= 4.5f;
        });
    }
    return Engine::Sprite::FromPicture(name, std::move(picture));
}

}  // namespace

Engine::SpritePtr SoundOnIcon() { return Make("SoundOn", true); }
Engine::SpritePtr SoundOffIcon() { return Make("SoundOff", false); }

}  // namespace Scenes
