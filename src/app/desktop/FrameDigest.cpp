/*
 * Hashes the looks of the current frame into one 64-bit number. Digester's constructor folds in
 * the main camera and builds a projector from it; FrameDigest then adds the sizes and the canvas
 * state and hands the runtime's nodes to Visit. Visit tells a node's components apart by kind and
 * folds their fields into the one running hash they share. The hash depends on order, so the same
 * values folded in another sequence give another number. Addresses go in as well, so digests can
 * be compared only within one run of the program.
 */
#include "app/desktop/FrameDigest.h"

#include <cmath>
#include <array>
#include <type_traits>
#include <optional>
#include <string_view>

#include "app/desktop/AnimatorReveal.h"
#include "app/desktop/ParticleBurst.h"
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

// FNV-1a over the bytes folded in.
class Fold {
public:
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
    }
    template <class T>
    void Add(const T& value) {
        // Raw bytes are hashed, so a type with padding could differ between equal values. Callers
        // pack mixed fields into arrays of one type, which have none.
        static_assert(std::is_trivially_copyable_v<T>);
        Bytes(&value, sizeof value);
    }
    void Add(std::string_view text) {
        // The length goes first to keep neighbouring texts apart: "ab" then "c" would otherwise
        // fold the same bytes as "a" then "bc".
        Add(text.size());
        Bytes(text.data(), text.size());
    }
    void Add(Engine::Vec3 v) { Add(std::array<float, 3>{v.x, v.y, v.z}); }
    void Add(Engine::Color c) { Add(std::array<float, 4>{c.r, c.g, c.b, c.a}); }
    void Add(const Engine::Rect& r) { Add(std::array<float, 4>{r.x, r.y, r.width, r.height}); }
    void Add(const Engine::SpritePtr& sprite) {
        // A sprite counts by address, and so does its picture, so a sprite that is given another
        // picture changes the digest. Pixels are not read. No sprite folds two null pointers.
        Add(sprite.get());
        Add(sprite ? sprite->picture.get() : nullptr);
    }
    uint64_t Value() const { return hash; }

private:
    uint64_t hash = 0xcbf29ce484222325ull;
};

class Digester {
public:
    Digester(const Engine::Runtime& runtime, const CanvasState& state) : runtime(runtime), state(state) {
        // Without a main camera nothing is folded here and the projector stays empty, which makes
        // InView refuse every world object.
        if (const Engine::Camera* camera = runtime.MainCamera()) {
            projector.emplace(*camera, runtime.ScreenWidth(), runtime.ScreenHeight());
            fold.Add(camera);
            Transform(*camera->GetNode());
            fold.Add(std::array<float, 4>{camera->fieldOfView, camera->nearClipPlane, camera->farClipPlane,
                                          camera->orthographicSize});
            fold.Add(camera->orthographic);
            fold.Add(camera->background);
        }
    }

    void Visit(const Engine::Node& node) {
        const bool canvas = node.GetRect() != nullptr;
        bool marked = false;
        // Folds the node's address and place once, just before the first component that shows. A
        // world node with nothing to show never calls it and so leaves the digest untouched.
        auto mark = [&] {
            if (marked) return;
            marked = true;
            fold.Add(&node);
            Transform(node);
            if (canvas) fold.Add(node.ScreenRect());
        };
        for (int i = 0; i < node.ComponentCount(); ++i) {
            const Engine::Component* component = node.ComponentAt(i);
            // Lights, wheels and bursts show (or darken the sky) whether enabled or not.
            if (const auto* light = dynamic_cast<const Engine::Light*>(component)) {
                mark();
                // The enabled flag is part of the looks here, because a disabled light is not
                // skipped as other components are.
                fold.Add(std::array<int, 2>{static_cast<int>(light->type), light->Enabled()});
                fold.Add(light->color);
                fold.Add(std::array<float, 2>{light->intensity, light->range});
            } else if (const auto* wheel = dynamic_cast<const Engine::FortuneWheel*>(component)) {
                mark();
                Wheel(*wheel);
            } else if (const auto* effect = dynamic_cast<const Engine::ParticleSystem*>(component)) {
                if (!effect->IsPlaying()) continue;
                mark();
                // Bursts run on `time`, while appearances and the caret below run on
                // `unscaledTime`.
                fold.Add(BurstProgress(*effect, runtime.GetTime().time));
            } else if (!component->Enabled()) {
                continue;
            } else if (const auto* animator = dynamic_cast<const Engine::Animator*>(component)) {
                if (!state.reveal) continue;
                const RevealLook look = state.reveal->LookOf(*animator, runtime.GetTime().unscaledTime);
                // A look at full scale and alpha draws as if there were no animator, so a finished
                // appearance stops adding to the digest.
                if (look.scale == 1 && look.alpha == 1) continue;
                mark();
                fold.Add(std::array<float, 2>{look.scale, look.alpha});
            } else if (canvas) {
                Canvas(*component, mark);
            } else {
                World(*component, mark);
            }
        }
        // A canvas node's place decides where its children land even when it draws nothing.
        if (canvas) mark();
    }

    uint64_t Value() const { return fold.Value(); }
    Fold fold;

private:
    void Transform(const Engine::Node& node) {
        fold.Add(node.Position());
        const Engine::Quat rotation = node.Rotation();
        fold.Add(std::array<float, 4>{rotation.x, rotation.y, rotation.z, rotation.w});
        fold.Add(node.LossyScale());
    }

    template <class Mark>
    bool Canvas(const Engine::Component& component, Mark& mark) {
        if (const auto* image = dynamic_cast<const Engine::Image*>(&component)) {
            mark();
            fold.Add(image->sprite);
            fold.Add(image->color);
            fold.Add(image->FillAmount());
            // A button is read only through the image on its node, whose looks may depend on
            // whether it can be pressed.
            if (const auto* button = image->GetComponent<Engine::Button>()) fold.Add(button->interactable);
            return true;
        }
        if (const auto* label = dynamic_cast<const Engine::Text*>(&component)) {
            mark();
            fold.Add(std::string_view(label->text));
            fold.Add(label->fontSize);
            fold.Add(label->color);
            fold.Add(label->alignment);
            return true;
        }
        if (const auto* field = dynamic_cast<const Engine::InputField*>(&component)) {
            mark();
            fold.Add(std::string_view(field->GetText()));
            fold.Add(field->IsPassword());
            // Folds whether the caret is in the lit part of its second, not the time itself, so a
            // still field changes the digest only twice a second. At 12.3 s the remainder 0.3
            // gives true, at 12.7 s it gives false.
            if (field == state.focused) fold.Add(std::fmod(runtime.GetTime().unscaledTime, 1.0) < 0.6);
            return true;
        }
        return false;
    }

    template <class Mark>
    bool World(const Engine::Component& component, Mark& mark) {
        if (const auto* model = dynamic_cast<const Engine::Model*>(&component)) {
            // Leaving before mark() is what keeps a transparent or off-screen model from changing
            // the digest as it moves.
            if (model->color.a <= 0 || !InView(*component.GetNode(), ReachOf(*model))) return true;
            mark();
            fold.Add(model->primitive);
            fold.Add(model->color);
            fold.Add(model->size);
            return true;
        }
        if (const auto* renderer = dynamic_cast<const Engine::SpriteRenderer*>(&component)) {
            if (!renderer->sprite || renderer->color.a <= 0 || !InView(*component.GetNode(), ReachOf(*renderer)))
                return true;
            mark();
            fold.Add(renderer->sprite);
            fold.Add(renderer->color);
            fold.Add(std::array<int, 3>{renderer->flipX, renderer->flipY, renderer->sortingOrder});
            return true;
        }
        return false;
    }

    bool InView(const Engine::Node& node, float reach) const {
        // The node's position and a reach around it are tested, so an object whose centre is
        // outside the view can still count.
        return projector && projector->MayShow(node.Position(), reach);
    }

    void Wheel(const Engine::FortuneWheel& wheel) {
        fold.Add(wheel.Face());
        fold.Add(std::array<float, 3>{wheel.Rotation(), wheel.PointerKick(), static_cast<float>(wheel.lampCount)});
        // Lamps are folded one by one as lit or not, so the digest changes when a lamp switches
        // and not merely because time passes.
        for (int k = 0; k < wheel.lampCount; ++k) fold.Add(wheel.LampLit(k));
        for (const Engine::WheelSector& sector : wheel.sectors) {
            fold.Add(sector.color);
            fold.Add(sector.picture);
            fold.Add(std::string_view(sector.label));
        }
        fold.Add(wheel.pointerPicture);
    }

    const Engine::Runtime& runtime;
    const CanvasState& state;
    std::optional<ViewProjector> projector;
};

}  // namespace

uint64_t FrameDigest(const Engine::Runtime& runtime, int outputWidth, int outputHeight, const CanvasState& state) {
    Digester digester(runtime, state);
    // Both sizes matter: the output size is in window pixels, the screen size is the runtime's
    // own, and either can change alone.
    digester.fold.Add(std::array<int, 4>{outputWidth, outputHeight, runtime.ScreenWidth(), runtime.ScreenHeight()});
    // Only the identity of the focused and pressed controls goes in; the looks of a focused field
    // are folded when its node is visited.
    digester.fold.Add(std::array<const void*, 2>{state.focused, state.pressed});
    digester.fold.Add(state.focusedAllSelected);
    runtime.ForEachNode([&](Engine::Node& node) { digester.Visit(node); });
    return digester.Value();
}

}  // namespace Desktop
