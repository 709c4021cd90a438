#pragma once
// Triangles of the engine's 3-D primitives in the node's local space, centred on its origin:
// a cube of `size`; a cylinder and a cone standing on y = -size.y/2 (the cone's tip at
// +size.y/2) with diameters size.x and size.z; a sphere of diameters `size`; a plane of
// size.x by size.z lying at y = 0, facing +y. Solids wind outward; the plane is two-sided.
#include <vector>

#include "engine/Math.h"
#include "engine/Model.h"

namespace Desktop {

struct MeshTriangle {
    Engine::Vec3 a, b, c;
};

std::vector<MeshTriangle> PrimitiveMesh(Engine::Primitive primitive, Engine::Vec3 size);

inline Engine::Vec3 Normalized(Engine::Vec3 v) {
    float length = Engine::Length(v);
    return length > 0 ? v / length : Engine::Vec3{0, 1, 0};
}

// Unit normal along (b - a) x (c - a): outward for the solids above.
inline Engine::Vec3 TriangleNormal(Engine::Vec3 a, Engine::Vec3 b, Engine::Vec3 c) {
    return Normalized(Engine::Cross(b - a, c - a));
}

}  // namespace Desktop
