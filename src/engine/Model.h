#pragma once
// A simple 3-D primitive drawn at its node: the looks of the village's buildings.
#include "Component.h"
#include "Math.h"

namespace Engine {

enum class Primitive { Cube, Cylinder, Cone, Sphere, Plane };

class Model : public Component {
public:
    Model() = default;
    Model(Primitive primitive, Color color, Vec3 size = Vec3::One()) : primitive(primitive), color(color), size(size) {}

    Primitive primitive = Primitive::Cube;
    Color color = Color::White();
    Vec3 size = Vec3::One();  // before the node's scale
};

}  // namespace Engine
