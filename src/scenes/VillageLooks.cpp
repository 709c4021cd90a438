#include "scenes/VillageLooks.h"

#include <string>

#include "engine/Model.h"
#include "engine/Node.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Primitive;
using Engine::Vec3;

constexpr float FloorHeight = 1.4f;
constexpr float BaseWidth = 4;

struct Palette {
    Color walls;
    Color roof;
};

// farm, bakery, greengrocer, fish market, juice bar, town hall: the configuration's order.
constexpr Palette Palettes[SlotCount] = {
    {{0.96f, 0.85f, 0.55f, 1}, {0.85f, 0.25f, 0.2f, 1}},  {{1.0f, 0.78f, 0.6f, 1}, {0.6f, 0.35f, 0.2f, 1}},
    {{0.7f, 0.92f, 0.55f, 1}, {0.2f, 0.6f, 0.3f, 1}},     {{0.6f, 0.85f, 1.0f, 1}, {0.15f, 0.4f, 0.8f, 1}},
    {{1.0f, 0.7f, 0.85f, 1}, {0.95f, 0.5f, 0.1f, 1}},     {{0.95f, 0.95f, 0.9f, 1}, {0.5f, 0.3f, 0.7f, 1}},
};

Color Lighter(Color c, float by) { return {c.r + (1 - c.r) * by, c.g + (1 - c.g) * by, c.b + (1 - c.b) * by, c.a}; }

Engine::Node& Part(Engine::Node& parent, std::string name, Primitive primitive, Color color, Vec3 size, Vec3 at) {
    Engine::Node& node = *parent.CreateChild(std::move(name));
    node.AddComponent<Engine::Model>(primitive, color, size);
    node.SetLocalPosition(at);
    return node;
}

void Tree(Engine::Node& look, int index, Vec3 at) {
    const std::string name = "Tree" + std::to_string(index);
    Part(look, name + "Trunk", Primitive::Cylinder, {0.5f, 0.32f, 0.15f, 1}, {0.3f, 1.0f, 0.3f}, at + Vec3{0, 0.5f, 0});
    Part(look, name + "Crown", Primitive::Sphere, {0.2f, 0.7f, 0.25f, 1}, {1.3f, 1.3f, 1.3f}, at + Vec3{0, 1.5f, 0});
}

void BuildLook(Engine::Node& look, int32_t slot, int32_t level) {
    const Palette& palette = Palettes[slot];
    const float width = BaseWidth + 0.3f * static_cast<float>(level - 1);
    for (int32_t floor = 0; floor < level; ++floor) {
        const Color walls = floor % 2 ? Lighter(palette.walls, 0.3f) : palette.walls;
        Part(look, "Floor" + std::to_string(floor + 1), Primitive::Cube, walls, {width, FloorHeight, width},
             {0, FloorHeight * (static_cast<float>(floor) + 0.5f), 0});
    }
    const float top = FloorHeight * static_cast<float>(level);
    Part(look, "Roof", Primitive::Cone, palette.roof, {width + 0.8f, 1.5f + 0.2f * static_cast<float>(level), width + 0.8f},
         {0, top + 0.75f, 0});
    Part(look, "Door", Primitive::Cube, {0.45f, 0.28f, 0.15f, 1}, {1.0f, 1.2f, 0.1f}, {0, 0.6f, -width / 2 - 0.05f});
    if (level >= 3) Part(look, "Chimney1", Primitive::Cylinder, {0.55f, 0.5f, 0.5f, 1}, {0.5f, 1.6f, 0.5f},
                         {width / 3, top + 1.0f, width / 4});
    if (level >= 5) Part(look, "Chimney2", Primitive::Cylinder, {0.55f, 0.5f, 0.5f, 1}, {0.5f, 1.6f, 0.5f},
                         {-width / 3, top + 1.0f, width / 4});
    if (level >= 5) Part(look, "GoldenTop", Primitive::Sphere, {1, 0.84f, 0.1f, 1}, {0.8f, 0.8f, 0.8f},
                         {0, top + 2.0f, 0});
    const Vec3 treeSpots[] = {{-3.2f, 0, -2.0f}, {3.2f, 0, -2.0f}, {-3.2f, 0, 2.0f}, {3.2f, 0, 2.0f}};
    for (int32_t t = 0; t < level - 1 && t < 4; ++t) Tree(look, t + 1, treeSpots[t]);
}

}  // namespace

Engine::Vec3 SlotPosition(int32_t slot) {
    const float column = slot % 2 == 0 ? -6.0f : 6.0f;
    return {column, 0, 12.0f * static_cast<float>(slot / 2)};
}

Engine::Vec3 FixPosition(int32_t slot) { return SlotPosition(slot) + Engine::Vec3{0, 2, 0}; }

std::vector<Engine::Node*> BuildSlotLooks(Engine::Node& slot, int32_t slotIndex) {
    std::vector<Engine::Node*> looks;
    for (int32_t level = 1; level <= LevelsPerSlot; ++level) {
        Engine::Node& look = *slot.CreateChild("Level" + std::to_string(level));
        BuildLook(look, slotIndex, level);
        look.SetActive(false);
        looks.push_back(&look);
    }
    return looks;
}

void BuildDamageLooks(Engine::Node& group, int32_t slotIndex) {
    group.SetLocalPosition(SlotPosition(slotIndex));
    for (int32_t level = 2; level <= LevelsPerSlot; ++level) {
        Engine::Node& look = *group.CreateChild("BrokenLevel" + std::to_string(level));
        const float top = FloorHeight * static_cast<float>(level);
        Part(look, "Rubble", Primitive::Cube, {0.35f, 0.3f, 0.28f, 1}, {2.2f, 0.8f, 1.6f}, {-1.6f, 0.4f, -2.6f});
        Part(look, "Crack", Primitive::Cube, {0.15f, 0.12f, 0.1f, 1}, {0.25f, top * 0.7f, 0.1f},
             {0.8f, top * 0.4f, -2.6f});
        for (int32_t puff = 0; puff < level; ++puff)
            Part(look, "Smoke" + std::to_string(puff + 1), Primitive::Sphere, {0.3f, 0.3f, 0.3f, 0.7f},
                 Vec3{1.2f, 1.2f, 1.2f} * (1 + 0.2f * static_cast<float>(puff)),
                 {0.5f * static_cast<float>(puff % 2 ? 1 : -1), top + 1.5f + 0.9f * static_cast<float>(puff), 0});
        look.SetActive(false);
    }
}

}  // namespace Scenes
