#pragma once
// A 64-bit FNV-1a fingerprint of the values folded in, for telling whether what a picture is
// drawn from has changed.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Sprite.h"

namespace Desktop {

class Fingerprint {
public:
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        // Eight bytes at a time, then the rest one by one.
        for (; size >= 8; p += 8, size -= 8) {
            uint64_t word = 0;
            std::memcpy(&word, p, 8);
            hash = (hash ^ word) * 0x100000001b3ull;
            hash ^= hash >> 29;
        }
        for (; size > 0; ++p, --size) hash = (hash ^ *p) * 0x100000001b3ull;
    }
    template <class T>
    void Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        Bytes(&value, sizeof value);  // NOLINT(bugprone-sizeof-expression): a pointer is hashed by its own bytes
    }
    void Add(std::string_view text) {
        Add(text.size());
        Bytes(text.data(), text.size());
    }
    void Add(Engine::Vec3 v) { Add(std::array<float, 3>{v.x, v.y, v.z}); }
    void Add(Engine::Quat q) { Add(std::array<float, 4>{q.x, q.y, q.z, q.w}); }
    void Add(Engine::Color c) { Add(std::array<float, 4>{c.r, c.g, c.b, c.a}); }
    void Add(const Engine::Rect& r) { Add(std::array<float, 4>{r.x, r.y, r.width, r.height}); }
    void Add(const std::shared_ptr<const Engine::Sprite>& sprite) {
        Add(sprite.get());
        Add(sprite ? sprite->picture.get() : nullptr);
    }
    // The node's place, turn and size in the world.
    void Transform(const Engine::Node& node) {
        Add(node.Position());
        Add(node.Rotation());
        Add(node.LossyScale());
    }
    uint64_t Value() const { return hash; }

private:
    uint64_t hash = 0xcbf29ce484222325ull;
};

// Visits the active nodes depth first, as Runtime::ForEachNode does, each with a fingerprint
// of what its place in the world is made of: its own local transform (its screen rect on a
// canvas) and its ancestors'. Equal fingerprints mean an unchanged world transform, found
// without working it out.
template <class Visit>
void ForEachPlacedNode(const Engine::Runtime& runtime, Visit&& visit) {
    auto walk = [&](auto& self, const Engine::Node& node, uint64_t above) -> void {
        if (!node.ActiveInHierarchy()) return;
        Fingerprint place;
        place.Add(above);
        place.Add(&node);
        if (node.GetRect()) {
            place.Add(node.ScreenRect());
            place.Add(node.LocalPosition().z);
        } else {
            place.Add(node.LocalPosition());
        }
        place.Add(node.LocalEulerAngles());
        place.Add(node.LocalScale());
        visit(node, place.Value());
        for (int i = 0; i < node.ChildCount(); ++i) self(self, *node.Child(i), place.Value());
    };
    for (int i = 0; i < runtime.RootCount(); ++i) walk(walk, *runtime.RootAt(i), 0);
}

}  // namespace Desktop
