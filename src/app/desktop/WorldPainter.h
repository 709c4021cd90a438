#pragma once
// The world through the main camera: a sky, the Model primitives flat-shaded in perspective,
// sprite renderers as upright quads, lights as a tint and playing particle effects as bursts.
// Depth order is the painter's, by whole models: floors (flat planes) lowest first, then
// everything else farthest first.
#include <map>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

#include "app/desktop/Primitives.h"
#include "app/desktop/Viewport.h"

namespace Engine {
class Model;
class Runtime;
class SpriteRenderer;
}  // namespace Engine

namespace Desktop {

class Painter;

// How far from its node a model or a world sprite can reach: off-screen ones are not drawn.
float ReachOf(const Engine::Model& model);
float ReachOf(const Engine::SpriteRenderer& renderer);

// The triangles of each primitive and size the scenes use, made once.
class MeshCache {
public:
    const std::vector<MeshTriangle>& Of(Engine::Primitive primitive, Engine::Vec3 size);

private:
    using Key = std::tuple<int, float, float, float>;
    std::map<Key, std::vector<MeshTriangle>> meshes;
};

struct ModelItems;

class WorldPainter {
public:
    WorldPainter();
    ~WorldPainter();
    WorldPainter(const WorldPainter&) = delete;
    WorldPainter& operator=(const WorldPainter&) = delete;

    // Draws the sky over the canvas area even when there is no main camera. With `only`
    // (output pixels, apart from one another), it draws inside each of them alone, leaving
    // the painter bound to the last.
    void Draw(const Engine::Runtime& runtime, Painter& painter, const Viewport& viewport,
              std::span<const Engine::Rect> only = {});

private:
    MeshCache meshes;
    std::unique_ptr<ModelItems> models;
};

}  // namespace Desktop
