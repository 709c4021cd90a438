#pragma once
// How a fortune wheel looks: a stand, a gold rim with lamps that light as the wheel's state
// says, the sectors in their colours with a radial sheen, each with its picture near the rim
// and its label nearer the hub (both turned with the wheel), a hub, and the pointer at the
// top, knocked aside as sectors pass it. The disc with its sectors, pictures and labels is
// drawn once into a picture and turned as the wheel turns, so a spin costs a copy a frame.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/FortuneWheel.h"
#include "engine/Math.h"

struct SDL_Texture;

namespace Desktop {

class Painter;
class TextPainter;

class WheelPainter {
public:
    WheelPainter(Painter& painter, TextPainter& text) : painter(painter), text(text) {}
    ~WheelPainter();
    WheelPainter(const WheelPainter&) = delete;
    WheelPainter& operator=(const WheelPainter&) = delete;

    // `out`: the face node's rect in output pixels; the wheel fills the largest circle in it.
    void Draw(const Engine::FortuneWheel& wheel, const Engine::Rect& out, float alpha);
    // Drops the discs of wheels not drawn since the last call.
    void EndFrame();

private:
    struct Disc {
        SDL_Texture* texture = nullptr;
        int size = 0;  // pixels square
        float radius = 0;
        std::vector<Engine::WheelSector> sectors;
        bool used = false;
    };
    // The disc at rotation 0, made again when the wheel's looks or size changed; null when the
    // renderer cannot draw into a picture.
    SDL_Texture* DiscOf(const Engine::FortuneWheel& wheel, float radius, int& size);

    Painter& painter;
    TextPainter& text;
    std::map<uint64_t, Disc> discs;  // by the wheel's creation id
};

}  // namespace Desktop
