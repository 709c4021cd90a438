#pragma once
// Drawing on one SDL renderer in output pixels (origin top left): filled shapes, sprites
// and triangle lists. Sprite textures are made once per picture and dropped when the
// picture is gone; a sprite drawn at a fraction of its size uses a copy halved as often as
// fits (box-filtered), so a small window shows it smooth rather than sampled to blocks.
// Rounded shapes get a one-pixel soft edge.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Math.h"
#include "engine/Sprite.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace Desktop {

struct PaintVertex {
    float x = 0;
    float y = 0;
    Engine::Color color;
    float u = 0;
    float v = 0;
};

class Painter {
public:
    // `quickTurns`: large pictures are turned without smoothing, which on SDL's software
    // renderer costs a few milliseconds a frame less for a screen-sized picture.
    explicit Painter(SDL_Renderer* renderer, bool quickTurns = false);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    SDL_Renderer* Renderer() const { return renderer; }
    bool QuickTurns() const { return quickTurns; }
    // Drops textures of pictures nobody holds any more.
    void EndFrame();

    void Clear(Engine::Color color);
    void FillRect(const Engine::Rect& rect, Engine::Color color);
    // Corners rounded by `radius` pixels (a circle or a pill when it is half the short side).
    void FillRoundedRect(const Engine::Rect& rect, float radius, Engine::Color color);
    void FillCircle(Engine::Vec2 centre, float radius, Engine::Color color);
    // Top to bottom gradient.
    void FillGradient(const Engine::Rect& rect, Engine::Color top, Engine::Color bottom);
    // The sprite stretched over the rect; `fill` below 1 keeps only its left part. `degrees`
    // turns it clockwise about the rect's centre.
    void DrawSprite(const Engine::Sprite& sprite, const Engine::Rect& rect, Engine::Color tint, float fill = 1,
                    bool flipX = false, bool flipY = false, float degrees = 0);
    // Triangles, three vertices each; textured with the sprite when one is given.
    void Triangles(const std::vector<PaintVertex>& vertices, const Engine::Sprite* sprite = nullptr);
    // Clip to an output rect; none: no clipping. Never past the bound.
    void SetClip(const Engine::Rect* rect);
    // Keeps every drawing inside an output rect until set again; none: the whole output.
    void SetBound(const Engine::Rect* rect);

    // The sprite's texture at full size, or halved `halvings` times.
    SDL_Texture* TextureOf(const Engine::Sprite& sprite, int halvings = 0);
    // How many drawings were left out since the last call because their sprite's picture
    // has not arrived yet (Resources::ExpectPicture); resets the count.
    int TakeAwaitedPictures();

private:
    struct CachedTexture {
        std::weak_ptr<const Engine::Picture> picture;
        SDL_Texture* texture = nullptr;
    };
    struct Gradient {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        Engine::Color top;
        Engine::Color bottom;
    };
    SDL_Texture* GradientTexture(int width, int height, Engine::Color top, Engine::Color bottom);

    SDL_Renderer* renderer;
    bool quickTurns;
    std::optional<Engine::Rect> bound;
    Gradient gradient;  // the last opaque gradient, kept while it is asked for
    std::map<std::pair<const Engine::Picture*, int>, CachedTexture> textures;
    int awaitedPictures = 0;
};

}  // namespace Desktop
