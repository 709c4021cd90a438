#include "scenes/StreetTraffic.h"

#include <string>

#include "engine/Model.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "presentation/CarSpawner.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Primitive;
using Engine::Vec3;

constexpr Color Glass{0.62f, 0.82f, 0.95f, 1};
constexpr Color Tyre{0.16f, 0.16f, 0.18f, 1};
constexpr Color Headlight{1, 0.97f, 0.8f, 1};
constexpr Color Taillight{0.9f, 0.15f, 0.15f, 1};
constexpr Color Road{0.93f, 0.84f, 0.66f, 1};  // the village's sandy street
constexpr Color Kerb{0.8f, 0.72f, 0.58f, 1};

// The back road: along x behind the square, clear of the fountain in front and the fences behind.
constexpr float BackRoadZ = 25.2f;  // clear behind the back row
constexpr float BackRoadWidth = 1.9f;
constexpr float BackRoadLength = 100;  // the ground's width
// Cars keep to the right: heading +z on the main street means the +x lane, and so on.
constexpr float MainStreetSouthLaneX = -0.75f;
constexpr float BackRoadEastLaneZ = BackRoadZ - 0.45f;
constexpr float BackRoadWestLaneZ = BackRoadZ + 0.45f;
// The models are drawn at this scale: a hatchback a little lower than a door.
constexpr float CarScale = 1.15f;

void Part(Engine::Node& car, const std::string& name, Primitive primitive, Color color, Vec3 size, Vec3 at,
          Vec3 euler = {}) {
    Engine::Node& node = *car.CreateChild(name);
    node.AddComponent<Engine::Model>(primitive, color, size);
    node.SetLocalPosition(at);
    if (!(euler == Vec3{})) node.SetLocalEulerAngles(euler);
}

// Four wheels, and lights at both ends, for a car `length` long and `width` wide.
void Running(Engine::Node& car, float width, float length, float wheelBase, float lightHeight) {
    const float wheel = 0.34f;
    for (const float side : {-1.0f, 1.0f}) {
        for (const float end : {-1.0f, 1.0f}) {
            const std::string name = std::string(end > 0 ? "Front" : "Rear") + (side > 0 ? "Right" : "Left");
            Part(car, name + "Wheel", Primitive::Cylinder, Tyre, {wheel, 0.14f, wheel},
                 {side * (width / 2 - 0.02f), wheel / 2, end * wheelBase / 2}, {0, 0, 90});
        }
        // Boxes, not balls: a car lives 300 s, most of it far away, and every part is drawn.
        Part(car, std::string("Headlight") + (side > 0 ? "Right" : "Left"), Primitive::Cube, Headlight,
             {0.16f, 0.1f, 0.04f}, {side * (width / 2 - 0.14f), lightHeight, length / 2 + 0.01f});
        Part(car, std::string("Taillight") + (side > 0 ? "Right" : "Left"), Primitive::Cube, Taillight,
             {0.14f, 0.1f, 0.04f}, {side * (width / 2 - 0.12f), lightHeight, -length / 2 - 0.01f});
    }
}

void Hatchback(Engine::Node& car, Color paint) {
    Part(car, "Body", Primitive::Cube, paint, {0.8f, 0.4f, 1.6f}, {0, 0.36f, 0});
    // A glass cabin under a roof in the paint colour.
    Part(car, "Cabin", Primitive::Cube, Glass, {0.7f, 0.32f, 0.86f}, {0, 0.72f, -0.12f});
    Part(car, "Roof", Primitive::Cube, paint, {0.74f, 0.06f, 0.9f}, {0, 0.9f, -0.12f});
    Running(car, 0.8f, 1.6f, 1.0f, 0.42f);
}

void Van(Engine::Node& car, Color paint) {
    Part(car, "Body", Primitive::Cube, paint, {0.86f, 0.86f, 1.9f}, {0, 0.6f, 0});
    Part(car, "Windscreen", Primitive::Cube, Glass, {0.74f, 0.32f, 0.04f}, {0, 0.8f, 0.96f});
    Part(car, "SideWindowLeft", Primitive::Cube, Glass, {0.04f, 0.28f, 0.5f}, {-0.44f, 0.82f, 0.55f});
    Part(car, "SideWindowRight", Primitive::Cube, Glass, {0.04f, 0.28f, 0.5f}, {0.44f, 0.82f, 0.55f});
    Part(car, "Stripe", Primitive::Cube, Color::White(), {0.88f, 0.08f, 1.2f}, {0, 0.5f, -0.3f});
    Running(car, 0.86f, 1.9f, 1.25f, 0.42f);
}

void Pickup(Engine::Node& car, Color paint) {
    Part(car, "Cab", Primitive::Cube, paint, {0.82f, 0.72f, 0.85f}, {0, 0.56f, 0.45f});
    Part(car, "Windscreen", Primitive::Cube, Glass, {0.7f, 0.28f, 0.04f}, {0, 0.72f, 0.88f});
    Part(car, "Bed", Primitive::Cube, paint, {0.82f, 0.36f, 1.0f}, {0, 0.38f, -0.45f});
    // Produce from the farm in the open bed.
    Part(car, "Load", Primitive::Cube, Color{0.6f, 0.4f, 0.22f, 1}, {0.5f, 0.22f, 0.5f}, {0, 0.64f, -0.45f});
    Running(car, 0.82f, 1.9f, 1.25f, 0.42f);
}

void Bus(Engine::Node& car, Color paint) {
    Part(car, "Body", Primitive::Cube, paint, {0.9f, 0.95f, 2.5f}, {0, 0.66f, 0});
    Part(car, "Windows", Primitive::Cube, Glass, {0.92f, 0.3f, 2.0f}, {0, 0.9f, -0.1f});
    Part(car, "Windscreen", Primitive::Cube, Glass, {0.78f, 0.38f, 0.04f}, {0, 0.86f, 1.26f});
    Part(car, "RoofRack", Primitive::Cube, Color::White(), {0.7f, 0.06f, 1.8f}, {0, 1.16f, 0});
    Running(car, 0.9f, 2.5f, 1.7f, 0.4f);
}

struct CarKind {
    const char* name;
    void (*build)(Engine::Node&, Color);
    Color paint;
};

constexpr CarKind Kinds[] = {
    {"Hatchback Red", Hatchback, {0.9f, 0.2f, 0.2f, 1}},
    {"Hatchback Blue", Hatchback, {0.25f, 0.45f, 0.9f, 1}},
    {"Hatchback Yellow", Hatchback, {1, 0.82f, 0.2f, 1}},
    {"Van White", Van, {0.95f, 0.95f, 0.93f, 1}},
    {"Van Green", Van, {0.3f, 0.7f, 0.4f, 1}},
    {"Pickup Orange", Pickup, {1, 0.55f, 0.15f, 1}},
    {"Pickup Teal", Pickup, {0.15f, 0.65f, 0.65f, 1}},
    {"Bus Yellow", Bus, {1, 0.78f, 0.1f, 1}},
};

void Flat(Engine::Node& parent, const std::string& name, Color color, float y, Vec3 at, float width, float depth) {
    Engine::Node& node = *parent.CreateChild(name);
    node.AddComponent<Engine::Model>(Primitive::Plane, color, Vec3{width, 1, depth});
    node.SetLocalPosition({at.x, y, at.z});
}

struct Street {
    const char* name;
    Vec3 start;
    Vec3 velocity;
    float yaw;
    float shortest;
    float longest;
};

}  // namespace

std::vector<std::string> CarTemplatePaths() {
    std::vector<std::string> paths;
    for (const CarKind& kind : Kinds) paths.push_back(std::string("Cars/") + kind.name);
    return paths;
}

void RegisterCarTemplates(Engine::Runtime& runtime) {
    for (const CarKind& kind : Kinds)
        runtime.RegisterTemplate(std::string("Cars/") + kind.name,
                                 [build = kind.build, paint = kind.paint](Engine::Node& root) {
                                     build(root, paint);
                                     root.SetLocalScale(Vec3::One() * CarScale);
                                 });
}

void BuildStreetTraffic(Engine::Runtime& runtime) {
    std::vector<const Engine::Template*> cars;
    for (const std::string& path : CarTemplatePaths()) cars.push_back(runtime.LoadTemplate(path));

    Engine::Node& traffic = *runtime.CreateNode("Traffic");
    // Under the square's paving, which it crosses behind the fountain; over the grass.
    Flat(traffic, "BackRoadKerb", Kerb, 0.006f, {0, 0, BackRoadZ}, BackRoadLength, BackRoadWidth + 0.4f);
    Flat(traffic, "BackRoad", Road, 0.016f, {0, 0, BackRoadZ}, BackRoadLength, BackRoadWidth);

    // The main street is one way, out of the square; cars start in front of the fountain.
    const Street streets[] = {
        {"MainStreetCars", {MainStreetSouthLaneX, 0, 19.2f}, {0, 0, -3}, 180, 5, 10},
        {"BackRoadEastCars", {-20, 0, BackRoadEastLaneZ}, {3.5f, 0, 0}, 90, 6, 12},
        {"BackRoadWestCars", {20, 0, BackRoadWestLaneZ}, {-3.5f, 0, 0}, -90, 6, 12},
    };
    for (const Street& street : streets) {
        Engine::Node& node = *traffic.CreateChild(street.name);
        node.SetLocalPosition(street.start);
        auto* spawner = node.AddComponent<CarSpawner>();
        spawner->Cars = cars;
        spawner->delayRange = {street.shortest, street.longest};
        spawner->speed = street.velocity;
        spawner->startAddRrotation = {0, street.yaw, 0};
    }
}

}  // namespace Scenes
