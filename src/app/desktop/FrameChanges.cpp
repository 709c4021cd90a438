/*
 * Works out which parts of the output need drawing again by comparing fingerprints of this frame
 * with those kept from the last. Compare sends a Survey over the active nodes, which folds what
 * affects the whole picture into one print and keeps a piece, looks plus extent, for what stays in
 * its own place. A different whole print means a full redraw; otherwise the old and new extents of
 * changed pieces are clipped to the output and merged into a few rects. The survey's results then
 * replace the stored ones, so each call is measured against the call before it.
 */
#include "app/desktop/FrameChanges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "app/desktop/AnimatorReveal.h"
#include "app/desktop/Fingerprint.h"
#include "app/desktop/ParticleBurst.h"
#include "app/desktop/TurnedSprite.h"
#include "app/desktop/ViewProjector.h"
#include "app/desktop/WorldPainter.h"
#include "engine/Animator.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/FortuneWheel.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Light.h"
#include "engine/Model.h"
#include "engine/ParticleSystem.h"
#include "engine/Runtime.h"
#include "engine/SpriteRenderer.h"
#include "engine/Text.h"

namespace Desktop {
namespace {

// More separate places than this are drawn as their one bounding box.
constexpr size_t MostRects = 6;
// Past this share of the output, drawing everything is as cheap.
constexpr float MostDamagedShare = 0.5f;
constexpr float WorldMargin = 2;  // pixels: soft edges and smoothed textures

using Fold = Fingerprint;

Engine::Rect Grown(const Engine::Rect& r, float by) {
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// Rects that only touch count as overlapping: 0..10 and 10..20 are joined into one.
bool Overlap(const Engine::Rect& a, const Engine::Rect& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

Engine::Rect Union(const Engine::Rect& a, const Engine::Rect& b) {
    const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

// Rects that lie apart give a negative size: 0..10 and 15..20 give x 15 and width -5. Callers have
// to drop such results, as Compare does.
Engine::Rect Intersection(const Engine::Rect& a, const Engine::Rect& b) {
    const float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    return {x, y, std::min(a.x + a.width, b.x + b.width) - x, std::min(a.y + a.height, b.y + b.height) - y};
}

// Walks the tree once: what reaches across the whole picture goes into `whole`, each world
// object and canvas node that draws into its own piece.
class Survey {
public:
    // The view print goes into `whole`, so any change of camera or viewport redraws everything,
    // and also into each world object's looks. Without a main camera there is no projector, and
    // World keeps no pieces.
    Survey(const Engine::Runtime& runtime, const Viewport& viewport, const CanvasState& state,
           const std::unordered_map<uint64_t, FrameChanges::Piece>& before)
        : runtime(runtime), viewport(viewport), state(state), before(before) {
        Fold view;
        if (const Engine::Camera* camera = runtime.MainCamera()) {
            projector.emplace(*camera, runtime.ScreenWidth(), runtime.ScreenHeight());
            view.Add(camera);
            view.Transform(*camera->GetNode());
            view.Add(std::array<float, 4>{camera->fieldOfView, camera->nearClipPlane, camera->farClipPlane,
                                          camera->orthographicSize});
            view.Add(camera->orthographic);
            whole.Add(camera->background);
        }
        view.Add(std::array<float, 5>{viewport.scale, viewport.offsetX, viewport.offsetY, viewport.canvasWidth,
                                      viewport.canvasHeight});
        viewPrint = view.Value();
        whole.Add(viewPrint);
    }

    // A canvas node gets one piece for all its components, a world node one for each component
    // that shows. The order counter advances for every canvas node visited, drawing or not, so
    // adding or hiding one also changes the looks of those after it.
    void Visit(const Engine::Node& node, uint64_t place) {
        const bool canvas = node.GetRect() != nullptr;
        Fold own;
        bool draws = false;
        for (int i = 0; i < node.ComponentCount(); ++i) {
            const Engine::Component* component = node.ComponentAt(i);
            // Most nodes are parts of the world's models: those first.
            if (!canvas && dynamic_cast<const Engine::Model*>(component)) {
                // A disabled model leaves no piece, which is how Compare learns to redraw the
                // place it last covered.
                if (component->Enabled()) World(*component, place);
                continue;
            }
            // Lights tint every colour; wheels and bursts reach past their node; an appearing
            // tree grows over its neighbours. They show whether enabled or not.
            if (const auto* light = dynamic_cast<const Engine::Light*>(component)) {
                whole.Transform(node);
                whole.Add(std::array<int, 2>{static_cast<int>(light->type), light->Enabled()});
                whole.Add(light->color);
                whole.Add(std::array<float, 2>{light->intensity, light->range});
            } else if (const auto* wheel = dynamic_cast<const Engine::FortuneWheel*>(component)) {
                Wheel(*wheel);
            } else if (const auto* effect = dynamic_cast<const Engine::ParticleSystem*>(component)) {
                // Once a burst stops, its share of `whole` is gone; that difference brings one
                // more full redraw, which clears its last picture.
                if (!effect->IsPlaying()) continue;
                whole.Transform(node);
                whole.Add(BurstProgress(*effect, runtime.GetTime().time));
            } else if (!component->Enabled()) {
                continue;
            } else if (const auto* animator = dynamic_cast<const Engine::Animator*>(component)) {
                if (!state.reveal) continue;
                const RevealLook look = state.reveal->LookOf(*animator, runtime.GetTime().unscaledTime);
                // A look at rest folds nothing, so a finished reveal costs no redraws. The frame
                // in which it finishes still differs from the one before, because its entry drops
                // out.
                if (look.scale == 1 && look.alpha == 1) continue;
                whole.Add(&node);
                whole.Add(std::array<float, 2>{look.scale, look.alpha});
            } else if (canvas) {
                // Canvas has to stand on the left of the `||`: the other way round, a second
                // drawing component on the node would be skipped and its changes missed.
                draws = Canvas(*component, own) || draws;
            } else {
                World(*component, place);
            }
        }
        if (!canvas) return;
        // A turned picture reaches past its rect.
        if (ScreenTurn(node) != 0) {
            // Starting, changing or ending a turn therefore redraws everything.
            whole.Add(&node);
            whole.Transform(node);
        }
        // Its place in the drawing order decides what covers what.
        own.Add(canvasOrder++);
        own.Add(draws);
        own.Add(node.ScreenRect());
        Keep(reinterpret_cast<uintptr_t>(&node), own, DrawnExtent(CanvasOutputRect(node, viewport)));
    }

    // Folding depends on order, so values must go in by the same sequence every frame, or an
    // unchanged picture would look changed.
    Fold whole;
    std::unordered_map<uint64_t, FrameChanges::Piece> pieces;

private:
    void Keep(uint64_t key, const Fold& looks, const Engine::Rect& extent) {
        pieces[key] = FrameChanges::Piece{looks.Value(), extent};
    }

    // Folds in what the component's look depends on and tells whether it is of a kind that draws.
    // The node's rect is left to Visit.
    bool Canvas(const Engine::Component& component, Fold& own) {
        if (const auto* image = dynamic_cast<const Engine::Image*>(&component)) {
            // Sprites are told apart by address, not by their pixels.
            own.Add(image->sprite);
            own.Add(image->color);
            own.Add(image->FillAmount());
            if (const auto* button = image->GetComponent<Engine::Button>()) {
                own.Add(button->interactable);
                // Folding whether this is the pressed button, rather than which one is, confines a
                // press or release to this image's piece.
                own.Add(button == state.pressed);
            }
            return true;
        }
        if (const auto* label = dynamic_cast<const Engine::Text*>(&component)) {
            own.Add(std::string_view(label->text));
            own.Add(label->fontSize);
            own.Add(label->color);
            own.Add(label->alignment);
            return true;
        }
        if (const auto* field = dynamic_cast<const Engine::InputField*>(&component)) {
            own.Add(std::string_view(field->GetText()));
            own.Add(field->IsPassword());
            if (field == state.focused) {
                own.Add(state.focusedAllSelected);
                // The blink is folded as on or off, not as a time, so it changes the piece twice a
                // second instead of every frame: 12.3 s leaves 0.3, on; 12.7 s leaves 0.7, off.
                own.Add(std::fmod(runtime.GetTime().unscaledTime, 1.0) < 0.6);
            }
            return true;
        }
        return false;
    }

    void World(const Engine::Component& component, uint64_t place) {
        Fold looks;
        // Equal looks let an old extent be reused below, so the view and the place must be part of
        // them. Without the view, the full redraw after a camera move would store outdated extents
        // for later frames.
        looks.Add(viewPrint);
        looks.Add(place);
        float reach = 0;
        if (const auto* model = dynamic_cast<const Engine::Model*>(&component)) {
            // Something fully transparent keeps no piece; if it was visible before, its old extent
            // is redrawn because the key is missing.
            if (model->color.a <= 0) return;
            looks.Add(model->primitive);
            looks.Add(model->color);
            looks.Add(model->size);
            reach = ReachOf(*model);
        } else if (const auto* renderer = dynamic_cast<const Engine::SpriteRenderer*>(&component)) {
            if (!renderer->sprite || renderer->color.a <= 0) return;
            looks.Add(renderer->sprite);
            looks.Add(renderer->color);
            looks.Add(std::array<int, 3>{renderer->flipX, renderer->flipY, renderer->sortingOrder});
            reach = ReachOf(*renderer);
        } else {
            return;
        }
        if (!projector) return;
        // Odd keys: a component's creation id can never equal a node's (even) address.
        const uint64_t key = component.CreationId() * 2 + 1;
        // Unmoved and unchanged: where it shows (or that it does not) is known.
        if (auto found = before.find(key); found != before.end() && found->second.looks == looks.Value()) {
            pieces[key] = found->second;
            return;
        }
        const std::optional<Engine::Rect> shown = projector->ShownBounds(component.GetNode()->Position(), reach);
        // An object out of view is kept too, marked as not shown, so that it need not be projected
        // again while nothing changes.
        FrameChanges::Piece piece{looks.Value(), {}, shown.has_value()};
        if (shown) piece.extent = Grown(viewport.ToOutput(*shown), WorldMargin);
        pieces[key] = piece;
    }

    // All of this goes into `whole`, so a turning wheel redraws the full picture each time its
    // rotation changes.
    void Wheel(const Engine::FortuneWheel& wheel) {
        whole.Add(wheel.Face());
        whole.Add(std::array<float, 3>{wheel.Rotation(), wheel.PointerKick(), static_cast<float>(wheel.lampCount)});
        for (int k = 0; k < wheel.lampCount; ++k) whole.Add(wheel.LampLit(k));
        for (const Engine::WheelSector& sector : wheel.sectors) {
            whole.Add(sector.color);
            whole.Add(sector.picture);
            whole.Add(std::string_view(sector.label));
        }
        whole.Add(wheel.pointerPicture);
    }

    const Engine::Runtime& runtime;
    const Viewport& viewport;
    const CanvasState& state;
    // These are the pieces FrameChanges still holds from the last call; they must stay untouched
    // until the walk is over.
    const std::unordered_map<uint64_t, FrameChanges::Piece>& before;
    std::optional<ViewProjector> projector;
    uint64_t viewPrint = 0;
    uint64_t canvasOrder = 0;
};

// Joins overlapping rects until none overlap, and the nearest while there are too many.
std::vector<Engine::Rect> Merged(std::vector<Engine::Rect> rects, bool limit = true) {
    // The search starts again after each join, because the larger rect may reach one already
    // passed. With 0..10, 20..30 and 8..22, the first joins the third into 0..22, which only then
    // meets 20..30. Each join removes a rect, so the loop ends.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < rects.size() && !joined; ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                if (!Overlap(rects[i], rects[j])) continue;
                rects[i] = Union(rects[i], rects[j]);
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                joined = true;
                break;
            }
        }
    }
    if (!limit) return rects;
    // Then the two that waste the least when joined, until few enough are left.
    auto area = [](const Engine::Rect& r) { return r.width * r.height; };
    while (rects.size() > MostRects) {
        size_t best = 0, other = 1;
        float waste = std::numeric_limits<float>::max();
        for (size_t i = 0; i < rects.size(); ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                // The waste is the area covered by neither: two 10 by 10 squares with a gap of 10
                // between them join into 30 by 10, 300 - 200 = 100 pixels drawn for nothing.
                const float extra = area(Union(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
                if (extra < waste) {
                    waste = extra;
                    best = i;
                    other = j;
                }
            }
        }
        rects[best] = Union(rects[best], rects[other]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(other));
    }
    // The joins above may have created new overlaps. This pass can only lower the count, and
    // `limit` being false stops it from recursing further.
    return Merged(std::move(rects), false);
}

}  // namespace

// On the first call, and after Forget, no whole print is stored, so everything is reported as
// damaged. Each call overwrites the stored state, so the damage it returns has to be drawn or it
// is lost to later comparisons.
Damage FrameChanges::Compare(const Engine::Runtime& runtime, int outputWidth, int outputHeight,
                             const CanvasState& state) {
    const Viewport viewport = Viewport::Fit(runtime.ScreenWidth(), runtime.ScreenHeight(), outputWidth, outputHeight);
    Survey survey(runtime, viewport, state, pieces);
    survey.whole.Add(std::array<int, 4>{outputWidth, outputHeight, runtime.ScreenWidth(), runtime.ScreenHeight()});
    // Focus belongs to `whole`: moving it to another field redraws everything.
    survey.whole.Add(state.focused);
    ForEachPlacedNode(runtime, [&](const Engine::Node& node, uint64_t place) { survey.Visit(node, place); });

    Damage damage;
    if (whole != survey.whole.Value()) {
        damage.any = damage.whole = true;
    } else {
        std::vector<Engine::Rect> changed;
        for (const auto& [key, piece] : survey.pieces) {
            auto before = pieces.find(key);
            const bool was = before != pieces.end() && before->second.shown;
            // A piece that moved adds both its new and its old extent, one that just appeared only
            // the new, and one that went out of view only the old.
            if (was && before->second.looks == piece.looks && before->second.extent == piece.extent) continue;
            if (piece.shown) changed.push_back(piece.extent);
            if (was) changed.push_back(before->second.extent);
        }
        // Pieces that vanished altogether, such as those of nodes switched off, leave an old
        // extent to be painted over.
        for (const auto& [key, piece] : pieces)
            if (piece.shown && !survey.pieces.contains(key)) changed.push_back(piece.extent);
        const Engine::Rect output{0, 0, static_cast<float>(outputWidth), static_cast<float>(outputHeight)};
        // Only what lies on the output can be drawn again; a car going behind the camera has
        // bounds far past it.
        for (Engine::Rect& r : changed) r = Intersection(r, output);
        std::erase_if(changed, [](const Engine::Rect& r) { return r.width <= 0 || r.height <= 0; });
        damage.rects = Merged(std::move(changed));
        float area = 0;
        // Merged rects do not overlap, so their areas add up without counting a pixel twice. On a
        // 540 by 960 output, 518400 pixels, more than 259200 damaged turns into a full redraw.
        for (const Engine::Rect& r : damage.rects) area += r.width * r.height;
        damage.any = !damage.rects.empty();
        damage.whole = area > MostDamagedShare * output.width * output.height;
    }
    // The rects are thus filled only for a partial redraw; callers check `whole` first.
    if (damage.whole) damage.rects.clear();
    whole = survey.whole.Value();
    // Stored after a full redraw as well, so the next frame is compared with what this one showed.
    // The move comes last because the survey reads the old pieces by reference.
    pieces = std::move(survey.pieces);
    return damage;
}

// Makes the next Compare report everything as damaged; with the pieces gone, every extent is
// worked out afresh too.
void FrameChanges::Forget() {
    whole.reset();
    pieces.clear();
}

}  // namespace Desktop
