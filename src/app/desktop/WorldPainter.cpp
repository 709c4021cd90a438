/*
 * Paints the 3D world without a depth buffer: a sky gradient, then models and world sprites from
 * far to near, then particle bursts. Draw gathers the components in one walk, works out the
 * lighting and the projector, and lets CollectModels and CollectSprites turn what may show into
 * WorldItems of output triangles. A Collector holds pointers to those items, which are sorted and
 * painted once, or once per rect of `only`. Model triangles are kept between frames in ModelItems
 * and made again when the view's or the model's fingerprint changes; sprites are made anew in each
 * Draw.
 */
#include "app/desktop/WorldPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <unordered_map>
#include <vector>

#include "app/desktop/Fingerprint.h"
#include "app/desktop/Painter.h"
#include "app/desktop/ParticleBurst.h"
#include "app/desktop/Primitives.h"
#include "app/desktop/ViewProjector.h"
#include "engine/Camera.h"
#include "engine/Light.h"
#include "engine/Model.h"
#include "engine/ParticleSystem.h"
#include "engine/Runtime.h"
#include "engine/SpriteRenderer.h"

namespace Desktop {
namespace {

using Engine::Color;
using Engine::Vec3;

// Sprite pixels to world units: a picture 200 pixels wide is 2 units wide at scale 1.
constexpr float SpritePixelsPerUnit = 100;
constexpr Color DaySkyTop{0.36f, 0.64f, 0.95f, 1};
constexpr Color DaySkyBottom{0.80f, 0.92f, 1.0f, 1};

Color Lighter(Color c, float amount) {
    return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount, 1};
}

struct Lighting {
    // These defaults hold for a scene without directional lights: a white sun from above.
    Vec3 towardsSun = Normalized(Vec3{-0.45f, 1.0f, -0.6f});
    Color sun{1, 1, 1, 1};
    struct Lamp {
        Vec3 position;
        Color color;
        float range;
    };
    std::vector<Lamp> lamps;

    // Directional lights merge into one sun: their colours add up, but the first enabled one alone
    // sets the direction. Other lights become lamps.
    static Lighting Of(const std::vector<const Engine::Light*>& lights) {
        Lighting lighting;
        bool anyDirectional = false, anyDirectionalOn = false;
        Color sum{0, 0, 0, 1};
        for (const Engine::Light* light : lights) {
            if (light->type == Engine::LightType::Directional) {
                anyDirectional = true;
                if (!light->Enabled()) continue;
                if (!anyDirectionalOn) lighting.towardsSun = -Normalized(light->GetNode()->Forward());
                anyDirectionalOn = true;
                sum = {sum.r + light->color.r * light->intensity, sum.g + light->color.g * light->intensity,
                       sum.b + light->color.b * light->intensity, 1};
            } else if (light->Enabled() && light->range > 0) {
                lighting.lamps.push_back({light->GetNode()->Position(),
                                          Color{light->color.r * light->intensity, light->color.g * light->intensity,
                                                light->color.b * light->intensity, 1},
                                          light->range});
            }
        }
        // Switching the scene's sunlight off turns the village to dusk.
        if (anyDirectional) {
            // Three cases: no directional light keeps the white default, at least one switched on
            // gives the sum capped at 1.2 per channel, and all switched off give the dim blue.
            lighting.sun = anyDirectionalOn
                               ? Color{std::min(sum.r, 1.2f), std::min(sum.g, 1.2f), std::min(sum.b, 1.2f), 1}
                               : Color{0.5f, 0.5f, 0.68f, 1};
        }
        return lighting;
    }

    // Has to cover every value Shade reads; one left out would let kept triangles show old colours
    // after it changed.
    void AddTo(Fingerprint& print) const {
        print.Add(towardsSun);
        print.Add(sun);
        for (const Lamp& lamp : lamps) {
            print.Add(lamp.position);
            print.Add(lamp.color);
            print.Add(lamp.range);
        }
    }

    Color Shade(Color base, Vec3 normal, Vec3 at) const {
        const float lambert = std::max(0.0f, Engine::Dot(normal, towardsSun));
        // Faces turned from the sun keep 0.6 of their colour, those facing it squarely get 1.02.
        const float light = 0.6f + 0.42f * lambert;
        Color c{base.r * light * sun.r, base.g * light * sun.g, base.b * light * sun.b, base.a};
        for (const auto& lamp : lamps) {
            // A lamp fades in a straight line to nothing at its range, whichever way the surface
            // faces. With range 10 and distance 4, `near` is 0.6 and 0.21 of the lamp's colour is
            // added.
            const float near = 1 - Engine::Distance(at, lamp.position) / lamp.range;
            if (near <= 0) continue;
            c.r += lamp.color.r * near * 0.35f;
            c.g += lamp.color.g * near * 0.35f;
            c.b += lamp.color.b * near * 0.35f;
        }
        return {std::min(c.r, 1.0f), std::min(c.g, 1.0f), std::min(c.b, 1.0f), c.a};
    }
};

}  // namespace

// One model or world sprite as drawn: its triangles in output pixels and where it sorts.
struct WorldItem {
    Engine::Rect extent;  // output pixels
    bool floor = false;
    float floorHeight = 0;
    // View depth of the node's origin, one value for the whole item, so an item sorts as a unit
    // however far it stretches.
    float depth = 0;
    int order = 0;
    std::vector<PaintVertex> vertices;
    const Engine::Sprite* sprite = nullptr;
};

// Each model's triangles as last made, by the model's creation id.
struct ModelItems {
    struct Entry {
        // Fingerprint of the view, place and model values the item was made from.
        uint64_t looks = 0;
        // The generation in which the model was last met; Draw drops entries that fall too far
        // behind.
        uint64_t seen = 0;
        // Tells a new entry from one whose fingerprint happens to be 0.
        bool made = false;
        // Whether the model passed the screen test when made. While false, `item` is not to be
        // used.
        bool shown = false;
        WorldItem item;
    };
    uint64_t view = 0;  // the camera, output and lights the triangles were made under
    uint64_t generation = 0;
    std::unordered_map<uint64_t, Entry> entries;
};

namespace {

// View-space polygon cut at the near plane (Sutherland-Hodgman against one plane).
struct ViewPoint {
    Vec3 view;
    float u = 0, v = 0;
};

// Walks the edges, keeping corners in front and adding a point where an edge crosses the plane. A
// triangle with one corner behind comes out with four corners, with two behind with three; a
// polygon wholly behind gives an empty list.
std::vector<ViewPoint> ClipNear(std::span<const ViewPoint> polygon, float nearPlane) {
    std::vector<ViewPoint> out;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const ViewPoint& a = polygon[i];
        const ViewPoint& b = polygon[(i + 1) % polygon.size()];
        const bool aIn = a.view.z >= nearPlane, bIn = b.view.z >= nearPlane;
        if (aIn) out.push_back(a);
        if (aIn != bIn) {
            // The ends lie on different sides here, so the divisor is not zero. With the plane at
            // 0.3 and depths 0.1 and 0.5, t is 0.5.
            const float t = (nearPlane - a.view.z) / (b.view.z - a.view.z);
            out.push_back({a.view + (b.view - a.view) * t, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t});
        }
    }
    return out;
}

bool Overlap(const Engine::Rect& a, const Engine::Rect& b) {
    // Rects that merely touch count as overlapping, so an item on the border is painted rather
    // than missed.
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// The output pixels a list of triangles covers.
Engine::Rect Extent(const std::vector<PaintVertex>& vertices) {
    // Reads the first vertex, so the list must not be empty; callers test that first.
    float left = vertices.front().x, right = left, top = vertices.front().y, bottom = top;
    for (const PaintVertex& v : vertices) {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
    }
    return {left, top, right - left, bottom - top};
}

class Collector {
public:
    Collector(const ViewProjector& projector, const Viewport& viewport, std::span<const Engine::Rect> only)
        : projector(projector), viewport(viewport), only(only) {}

    // Whether something covering `extent` (output pixels) reaches into `only`, when given.
    bool Wanted(const Engine::Rect& extent) const {
        return only.empty() ||
               std::any_of(only.begin(), only.end(), [&](const Engine::Rect& r) { return Overlap(extent, r); });
    }

    // Whether a ball about a world point can show on screen (inside `only` when given).
    bool Shows(Vec3 world, float reach) const {
        // The bounds are canvas pixels from the bottom left while `only` is in output pixels from
        // the top left, so they are converted before the two are compared.
        const std::optional<Engine::Rect> shown = projector.ShownBounds(world, reach);
        if (!shown || only.empty()) return shown.has_value();
        const Engine::Rect out = viewport.ToOutput(*shown);
        return std::any_of(only.begin(), only.end(), [&](const Engine::Rect& r) { return Overlap(out, r); });
    }

    // Appends a view-space polygon, cut at the near plane, as a fan of output triangles.
    void Append(std::span<const ViewPoint> polygon, Color color, std::vector<PaintVertex>& into) const {
        const bool whole = std::all_of(polygon.begin(), polygon.end(),
                                       [&](const ViewPoint& p) { return p.view.z >= projector.Near(); });
        // Declared outside the branch because `polygon` may point into it until the end of the
        // method. A polygon wholly in front is used as it came, without a copy.
        std::vector<ViewPoint> clipped;
        if (!whole) {
            clipped = ClipNear(polygon, projector.Near());
            polygon = clipped;
        }
        if (polygon.size() < 3) return;
        auto output = [&](const ViewPoint& p) {
            const Vec3 canvas = projector.Project(p.view);
            const Engine::Vec2 out = viewport.ToOutput(Engine::Vec2{canvas.x, canvas.y});
            return PaintVertex{out.x, out.y, color, p.u, p.v};
        };
        const PaintVertex first = output(polygon[0]);
        PaintVertex previous = output(polygon[1]);
        // A fan around the first corner, which needs a convex polygon; cutting at a plane keeps it
        // convex. A quad with one corner cut off has five corners and gives three triangles.
        for (size_t i = 2; i < polygon.size(); ++i) {
            const PaintVertex next = output(polygon[i]);
            into.push_back(first);
            into.push_back(previous);
            into.push_back(next);
            previous = next;
        }
    }
    // Keeps an item that shows something and lies before the far plane.
    void Keep(const WorldItem& item) {
        if (item.vertices.empty() || item.depth > projector.Far()) return;
        // The address is stored, so the item must stay where it is until painting is done.
        items.push_back(&item);
    }

    // What gets painted, as pointers into ModelItems and `sprites`; this list owns nothing.
    std::vector<const WorldItem*> items;
    std::vector<WorldItem> sprites;  // made afresh each frame

private:
    const ViewProjector& projector;
    const Viewport& viewport;
    std::span<const Engine::Rect> only;
};

// For mirrored nodes: with scales -3 and 1 the larger stretch is 3, which a plain maximum would
// miss.
Vec3 Magnitudes(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// What the world is drawn from, found in one walk over the tree.
struct Scene {
    std::vector<std::pair<const Engine::Model*, uint64_t>> models;  // with their place
    std::vector<const Engine::SpriteRenderer*> sprites;
    std::vector<const Engine::Light*> lights;

    // Disabled components are gathered too. Lighting::Of needs the disabled directional lights to
    // tell a scene whose sun is off from one without a sun; the collecting functions skip disabled
    // models and sprites themselves.
    static Scene Of(const Engine::Runtime& runtime) {
        Scene scene;
        ForEachPlacedNode(runtime, [&](const Engine::Node& node, uint64_t place) {
            for (int i = 0; i < node.ComponentCount(); ++i) {
                const Engine::Component* component = node.ComponentAt(i);
                if (const auto* model = dynamic_cast<const Engine::Model*>(component)) {
                    scene.models.emplace_back(model, place);
                } else if (const auto* sprite = dynamic_cast<const Engine::SpriteRenderer*>(component)) {
                    scene.sprites.push_back(sprite);
                } else if (const auto* light = dynamic_cast<const Engine::Light*>(component)) {
                    scene.lights.push_back(light);
                }
            }
        });
        return scene;
    }
};

void CollectModels(const Scene& scene, const ViewProjector& projector, const Lighting& lighting, MeshCache& meshes,
                   ModelItems& made, Collector& collector) {
    for (const auto& [model, place] : scene.models) {
        const Engine::Node* node = model->GetNode();
        // Nodes with a rect are left out of the world here, as they are for sprites and bursts.
        if (!model->Enabled() || node->GetRect() || model->color.a <= 0) continue;
        // A model that did not move or change under the same view and light keeps its
        // triangles, and whether it shows at all.
        Fingerprint print;
        print.Add(made.view);
        // Position, rotation and scale are not added on their own; the place stands for them.
        print.Add(place);
        print.Add(model->primitive);
        print.Add(model->color);
        print.Add(model->size);
        ModelItems::Entry& entry = made.entries[model->CreationId()];
        // Set before the tests below, so a model beyond the screen also counts as seen and keeps
        // its entry.
        entry.seen = made.generation;
        if (entry.made && entry.looks == print.Value()) {
            if (entry.shown && collector.Wanted(entry.item.extent)) collector.Keep(entry.item);
            continue;
        }
        entry.looks = print.Value();
        entry.made = true;
        const Vec3 position = node->Position();
        const Engine::Quat rotation = node->Rotation();
        const Vec3 scale = node->LossyScale();
        // MayShow rather than the collector's Shows: the entry outlives this Draw, and `only` is
        // not part of the fingerprint, so it must not affect what is stored.
        entry.shown = projector.MayShow(position, ReachOf(*model));
        if (!entry.shown) continue;
        const bool plane = model->primitive == Engine::Primitive::Plane;
        // One item per model: a convex solid without its back faces needs no inner order, and
        // sorting whole models keeps a roof on its house.
        WorldItem& item = entry.item;
        item = WorldItem{};
        item.depth = projector.ToView(position).z;
        // A plane counts as floor when its up axis is within about 26 degrees of the vertical,
        // facing up or down. Floors are painted before the rest, since a large one may have its
        // origin nearer than the things standing on it.
        item.floor = plane && std::fabs(rotation.Rotate(Vec3::Up()).y) > 0.9f;
        item.floorHeight = position.y;
        const std::vector<MeshTriangle>& mesh = meshes.Of(model->primitive, model->size);
        item.vertices.reserve(mesh.size() * 3);
        for (const MeshTriangle& local : mesh) {
            const Vec3 a = position + rotation.Rotate(Engine::Scale(local.a, scale));
            const Vec3 b = position + rotation.Rotate(Engine::Scale(local.b, scale));
            const Vec3 c = position + rotation.Rotate(Engine::Scale(local.c, scale));
            Vec3 normal = TriangleNormal(a, b, c);
            // A scale of 0 along an axis can flatten triangles to lines; they cover nothing and
            // have no direction to light.
            if (Engine::Length(Engine::Cross(b - a, c - a)) <= 0) continue;
            const Vec3 centre = (a + b + c) / 3;
            const bool facing = Engine::Dot(normal, centre - projector.CameraPosition()) < 0;
            if (!facing && !plane) continue;  // the back of a solid
            // A plane is seen from both sides, so its normal is turned to the viewer and the
            // visible side gets the light.
            if (!facing) normal = -normal;
            const std::array<ViewPoint, 3> triangle{ViewPoint{projector.ToView(a)}, ViewPoint{projector.ToView(b)},
                                                    ViewPoint{projector.ToView(c)}};
            // One colour for the whole triangle, taken at its centre.
            collector.Append(triangle, lighting.Shade(model->color, normal, centre), item.vertices);
        }
        // Nothing may be left after back faces and the near cut; Extent cannot take an empty list,
        // and Keep drops such an item.
        item.extent = item.vertices.empty() ? Engine::Rect{} : Extent(item.vertices);
        if (collector.Wanted(item.extent)) collector.Keep(item);
    }
}

void CollectSprites(const Scene& scene, const ViewProjector& projector, Collector& collector) {
    for (const Engine::SpriteRenderer* renderer : scene.sprites) {
        const Engine::Node* node = renderer->GetNode();
        if (!renderer->Enabled() || !renderer->sprite || node->GetRect() || renderer->color.a <= 0) continue;
        if (!collector.Shows(node->Position(), ReachOf(*renderer))) continue;
        const float halfW = static_cast<float>(renderer->sprite->width) / SpritePixelsPerUnit / 2;
        const float halfH = static_cast<float>(renderer->sprite->height) / SpritePixelsPerUnit / 2;
        const float u0 = renderer->flipX ? 1.0f : 0.0f, u1 = 1 - u0;
        // The quad starts at its bottom left corner, which is the picture's last row, hence v0 is
        // 1 unless flipped.
        const float v0 = renderer->flipY ? 0.0f : 1.0f, v1 = 1 - v0;  // v runs down the picture
        auto at = [&](float x, float y, float u, float v) {
            return ViewPoint{projector.ToView(node->TransformPoint(Vec3{x, y, 0})), u, v};
        };
        WorldItem item;
        item.order = renderer->sortingOrder;
        item.sprite = renderer->sprite.get();
        item.depth = projector.ToView(node->Position()).z;
        const std::array<ViewPoint, 4> quad{at(-halfW, -halfH, u0, v0), at(halfW, -halfH, u1, v0),
                                            at(halfW, halfH, u1, v1), at(-halfW, halfH, u0, v1)};
        collector.Append(quad, renderer->color, item.vertices);
        item.extent = item.vertices.empty() ? Engine::Rect{} : Extent(item.vertices);
        // Not passed to Keep yet: a later push_back may move the items and leave pointers to them
        // dangling. Draw does it once the list is complete.
        collector.sprites.push_back(std::move(item));
    }
}

void DrawBursts(const Engine::Runtime& runtime, const ViewProjector& projector, const Viewport& viewport,
                Painter& painter) {
    const double now = runtime.GetTime().time;
    for (Engine::ParticleSystem* effect : runtime.FindObjectsOfType<Engine::ParticleSystem>()) {
        const Engine::Node* node = effect->GetNode();
        if (!effect->IsPlaying() || node->GetRect()) continue;
        const Vec3 view = projector.ToView(node->Position());
        if (view.z < projector.Near()) continue;
        const Vec3 centre = projector.Project(view);
        // The size on screen is measured by projecting a second point 1.5 scaled units to the side
        // at the same depth, so in perspective a burst shrinks with distance.
        const Vec3 edge = projector.Project(view + Vec3{1.5f * node->LossyScale().x, 0, 0});
        const Engine::Vec2 out = viewport.ToOutput(Engine::Vec2{centre.x, centre.y});
        DrawBurst(painter, out, std::fabs(edge.x - centre.x) * viewport.scale, BurstProgress(*effect, now), 1,
                  effect->CreationId());
    }
}

}  // namespace

float ReachOf(const Engine::Model& model) {
    // Half the diagonal of the scaled box, so the ball holds it at any rotation: a size of 2, 2, 1
    // at scale 1 gives 3 / 2 = 1.5.
    return Engine::Length(Engine::Scale(model.size, Magnitudes(model.GetNode()->LossyScale()))) / 2;
}

float ReachOf(const Engine::SpriteRenderer& renderer) {
    if (!renderer.sprite) return 0;
    const Vec3 scale = Magnitudes(renderer.GetNode()->LossyScale());
    const float halfW = static_cast<float>(renderer.sprite->width) / SpritePixelsPerUnit / 2;
    const float halfH = static_cast<float>(renderer.sprite->height) / SpritePixelsPerUnit / 2;
    // Half the picture's diagonal times the largest scale, which may be too much but not too
    // little: 300 by 400 pixels give 2.5 units, and 5 at a scale of 2.
    return std::hypot(halfW, halfH) * std::max({scale.x, scale.y, scale.z});
}

// Meshes are kept by unscaled size, and the caller applies the node's scale, so nodes of different
// scale share one. Finish with the returned reference before the next call, which may empty the
// cache.
const std::vector<MeshTriangle>& MeshCache::Of(Engine::Primitive primitive, Vec3 size) {
    const Key key{static_cast<int>(primitive), size.x, size.y, size.z};
    auto found = meshes.find(key);
    if (found == meshes.end()) {
        // Sizes come from the scenes, a few dozen of them; a runaway animation of sizes
        // must not grow this without end.
        if (meshes.size() > 4096) meshes.clear();
        found = meshes.emplace(key, PrimitiveMesh(primitive, size)).first;
    }
    return found->second;
}

WorldPainter::WorldPainter() : models(std::make_unique<ModelItems>()) {}

// Defined here because ModelItems is complete in this file, as its deletion requires.
WorldPainter::~WorldPainter() = default;

void WorldPainter::Draw(const Engine::Runtime& runtime, Painter& painter, const Viewport& viewport,
                        std::span<const Engine::Rect> only) {
    const Engine::Camera* camera = runtime.MainCamera();
    Color top = DaySkyTop, bottom = DaySkyBottom;
    // A camera left at its black default still gets a day sky.
    if (camera && !(camera->background == Color::Black())) {
        top = camera->background;
        bottom = Lighter(camera->background, 0.45f);
    }
    if (!camera) {
        painter.FillGradient(viewport.CanvasArea(), top, bottom);
        return;
    }
    const ViewProjector projector(*camera, runtime.ScreenWidth(), runtime.ScreenHeight());
    const Scene scene = Scene::Of(runtime);
    const Lighting lighting = Lighting::Of(scene.lights);
    Collector collector(projector, viewport, only);
    // Everything that decides a model triangle's pixels or colour, apart from the model itself,
    // belongs in this print. The background is left out because it touches the sky alone.
    Fingerprint view;
    view.Add(projector.CameraPosition());
    view.Add(camera->GetNode()->Rotation());
    view.Add(std::array<float, 4>{camera->fieldOfView, camera->nearClipPlane, camera->farClipPlane,
                                  camera->orthographicSize});
    view.Add(camera->orthographic);
    view.Add(std::array<float, 7>{viewport.canvasWidth, viewport.canvasHeight, viewport.scale, viewport.offsetX,
                                  viewport.offsetY, static_cast<float>(runtime.ScreenWidth()),
                                  static_cast<float>(runtime.ScreenHeight())});
    lighting.AddTo(view);
    models->view = view.Value();
    ++models->generation;
    CollectModels(scene, projector, lighting, meshes, *models, collector);
    CollectSprites(scene, projector, collector);
    // The sprite list no longer grows, so its addresses can be taken.
    for (const WorldItem& item : collector.sprites) collector.Keep(item);
    // What has not been seen for a while is gone, or out of view.
    std::erase_if(models->entries, [&](const auto& entry) { return entry.second.seen + 600 < models->generation; });

    // Floors come first, the lowest before the higher; the rest goes from far to near, with the
    // sorting order deciding equal depths. The stable sort leaves full ties in the order
    // collected, models before sprites, so they do not swap from frame to frame.
    std::stable_sort(collector.items.begin(), collector.items.end(), [](const WorldItem* a, const WorldItem* b) {
        if (a->floor != b->floor) return a->floor;
        if (a->floor && a->floorHeight != b->floorHeight) return a->floorHeight < b->floorHeight;
        if (a->depth != b->depth) return a->depth > b->depth;
        return a->order < b->order;
    });
    auto paint = [&](const Engine::Rect* within) {
        // The gradient spans the whole canvas even when one rect is painted, so a pixel gets the
        // same sky colour either way.
        painter.FillGradient(viewport.CanvasArea(), top, bottom);
        // Each item goes to the renderer on its own: SDL's software renderer draws a pair of
        // triangles that make a rectangle as a rectangle, so what shares a batch would change
        // the pixels at its edges when only some of the items are drawn again.
        for (const WorldItem* item : collector.items) {
            if (within && !Overlap(item->extent, *within)) continue;
            painter.Triangles(item->vertices, item->sprite);
        }
        // Bursts come after the sorted items and so lie over them, whatever their depth.
        DrawBursts(runtime, projector, viewport, painter);
    };
    if (only.empty()) return paint(nullptr);
    // Each place on its own, within its bounds, so that nothing is drawn twice over.
    for (const Engine::Rect& rect : only) {
        painter.SetBound(&rect);
        const Engine::Rect area = viewport.CanvasArea();
        painter.SetClip(&area);
        paint(&rect);
    }
}

}  // namespace Desktop
