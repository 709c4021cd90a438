/*
 * Builds triangle lists for simple solids centred on the origin. PrimitiveMesh halves the size and
 * hands it to one builder, and the builders pass their triangles through AddOutward, directly or
 * by AddQuad, so none has to care about winding.
 */
#include "app/desktop/Primitives.h"

#include <cmath>
#include <numbers>

namespace Desktop {
namespace {

using Engine::Vec3;

// Twenty segments make steps of 18 degrees.
constexpr int RoundSegments = 20;
constexpr int SphereRings = 10;
constexpr int PlaneCells = 6;  // a grid, so that a lamp lights the ground near it only

// Keeps every solid's triangles facing away from its centre, whatever order they were made in.
void AddOutward(std::vector<MeshTriangle>& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 centre) {
    Vec3 middle = (a + b + c) / 3;
    // The cross product is the triangle's normal; if it points back towards `centre`, swapping two
    // corners turns it round.
    if (Engine::Dot(Engine::Cross(b - a, c - a), middle - centre) < 0) std::swap(b, c);
    mesh.push_back({a, b, c});
}

// Splits along a to c, so the corners must be given in order round the edge.
void AddQuad(std::vector<MeshTriangle>& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 centre) {
    AddOutward(mesh, a, b, c, centre);
    AddOutward(mesh, a, c, d, centre);
}

Vec3 Ring(float angle, float rx, float rz, float y) { return {std::cos(angle) * rx, y, std::sin(angle) * rz}; }

void Cube(std::vector<MeshTriangle>& mesh, Vec3 h) {
    const Vec3 o{};
    Vec3 p[8];
    // Bits 0, 1 and 2 of the index choose the side in x, y and z: p[5] is +x, -y, +z.
    for (int i = 0; i < 8; ++i) p[i] = {(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    AddQuad(mesh, p[0], p[1], p[3], p[2], o);  // back (-z)
    AddQuad(mesh, p[4], p[5], p[7], p[6], o);  // front (+z)
    AddQuad(mesh, p[0], p[2], p[6], p[4], o);  // left
    AddQuad(mesh, p[1], p[3], p[7], p[5], o);  // right
    AddQuad(mesh, p[0], p[1], p[5], p[4], o);  // bottom
    AddQuad(mesh, p[2], p[3], p[7], p[6], o);  // top
}

void Round(std::vector<MeshTriangle>& mesh, Vec3 h, bool cone) {
    const Vec3 o{};
    const float step = 2 * std::numbers::pi_v<float> / RoundSegments;
    const Vec3 bottomCentre{0, -h.y, 0}, topCentre{0, h.y, 0};
    for (int i = 0; i < RoundSegments; ++i) {
        // Step i + 1 of the last segment is a full turn and closes the ring.
        Vec3 b0 = Ring(step * i, h.x, h.z, -h.y), b1 = Ring(step * (i + 1), h.x, h.z, -h.y);
        AddOutward(mesh, bottomCentre, b0, b1, topCentre);  // the base faces down, away from the top
        if (cone) {
            AddOutward(mesh, b0, b1, topCentre, o);
        } else {
            Vec3 t0 = Ring(step * i, h.x, h.z, h.y), t1 = Ring(step * (i + 1), h.x, h.z, h.y);
            AddQuad(mesh, b0, b1, t1, t0, Vec3{0, 0, 0});
            AddOutward(mesh, topCentre, t0, t1, bottomCentre);
        }
    }
}

void Sphere(std::vector<MeshTriangle>& mesh, Vec3 h) {
    const Vec3 o{};
    const float pi = std::numbers::pi_v<float>;
    auto at = [&](int ring, int segment) {
        // Ring 0 is the top pole, the last ring the bottom one.
        float theta = pi * ring / SphereRings;
        float phi = 2 * pi * segment / RoundSegments;
        return Vec3{std::sin(theta) * std::cos(phi) * h.x, std::cos(theta) * h.y,
                    std::sin(theta) * std::sin(phi) * h.z};
    };
    for (int r = 0; r < SphereRings; ++r) {
        for (int s = 0; s < RoundSegments; ++s) {
            Vec3 a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
            // At the top a and b are the same point, in the last ring c and d are, so one triangle
            // replaces the quad there.
            if (r == 0) {
                AddOutward(mesh, a, c, d, o);
            } else if (r == SphereRings - 1) {
                AddOutward(mesh, a, b, d, o);
            } else {
                AddQuad(mesh, a, b, c, d, o);
            }
        }
    }
}

void Plane(std::vector<MeshTriangle>& mesh, Vec3 h) {
    // A flat sheet through the origin has no inside; a point below it makes the triangles face up.
    const Vec3 below{0, -1, 0};
    // Grid corner to position: with h.x 3, i = 0 gives -3 and i = 1 gives -2. The height h.y is
    // not used.
    auto at = [&](int i, int j) { return Vec3{-h.x + 2 * h.x * i / PlaneCells, 0, -h.z + 2 * h.z * j / PlaneCells}; };
    for (int i = 0; i < PlaneCells; ++i)
        for (int j = 0; j < PlaneCells; ++j)
            AddQuad(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), below);
}

}  // namespace

// `size` is the full extent along each axis. A value outside the listed primitives gives an empty
// mesh.
std::vector<MeshTriangle> PrimitiveMesh(Engine::Primitive primitive, Engine::Vec3 size) {
    std::vector<MeshTriangle> mesh;
    const Vec3 half = size * 0.5f;
    switch (primitive) {
        case Engine::Primitive::Cube:
            Cube(mesh, half);
            break;
        case Engine::Primitive::Cylinder:
            Round(mesh, half, false);
            break;
        case Engine::Primitive::Cone:
            Round(mesh, half, true);
            break;
        case Engine::Primitive::Sphere:
            Sphere(mesh, half);
            break;
        case Engine::Primitive::Plane:
            Plane(mesh, half);
            break;
    }
    return mesh;
}

}  // namespace Desktop
