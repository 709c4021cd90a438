#include "scenes/MainCityScene.h"

#include <string>

#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Light.h"
#include "engine/Model.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "presentation/GameSounds.h"
#include "scenes/FriendVillage.h"
#include "scenes/GameTemplates.h"
#include "scenes/SoundBanks.h"
#include "scenes/StreetTraffic.h"
#include "scenes/UiKit.h"
#include "scenes/VillageLooks.h"
#include "scenes/WorldAnchor.h"
#include "village/BuildingMgr.h"
#include "village/BulidingPfb.h"
#include "village/CallGameRoot.h"
#include "village/CameraSmooth.h"
#include "village/DamageController.h"
#include "village/DamageUIController.h"
#include "village/GameRoot.h"
#include "village/UIButtonScript.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Primitive;
using Engine::Vec3;

constexpr Color Sky{0.45f, 0.75f, 0.98f, 1};
constexpr Color Grass{0.47f, 0.8f, 0.34f, 1};
constexpr Color Street{0.93f, 0.84f, 0.66f, 1};
constexpr Color Kerb{0.8f, 0.72f, 0.58f, 1};
constexpr Color Leaf{0.3f, 0.72f, 0.3f, 1};
constexpr Color Trunk{0.45f, 0.3f, 0.18f, 1};
constexpr Color Picket{0.98f, 0.97f, 0.93f, 1};
constexpr Color Soil{0.58f, 0.4f, 0.26f, 1};
constexpr Color Water{0.35f, 0.7f, 0.95f, 1};
constexpr Color Stone{0.78f, 0.76f, 0.74f, 1};

float F(int n) { return static_cast<float>(n); }

void BuildCamera(Engine::Runtime& runtime) {
    // A raised three-quarter view: walls and roofs both show, the village fills the band
    // between the counters and the buttons, and the hills meet the sky at the top.
    Engine::Node& node = *runtime.CreateNode("Main Camera");
    node.SetLocalPosition({0, 28, -27});
    node.SetLocalEulerAngles({37, 0, 0});
    auto* camera = node.AddComponent<Engine::Camera>();
    camera->isMain = true;
    camera->fieldOfView = 40;
    camera->background = Sky;
    auto* smooth = node.AddComponent<CameraSmooth>();
    // Zoomed in, the camera comes down and looks flatter at the front row.
    smooth->zoomAngle = 30;
    smooth->zoomHeight = 18;
    smooth->zoomSpeed = 2;
    smooth->interval = 0.15f;
    // A drag across the whole screen moves the view about as far as the finger went.
    smooth->movingForce = 16;
    // As far as the village still fills the view, zoomed in or out: the woods at the sides,
    // the hills at the back, the front lane at the front.
    smooth->panMin = {-3, 0, -3};
    smooth->panMax = {3, 0, 4};

    // From the front left, so that fronts, roofs and the street-side walls take three shades.
    Engine::Node& sun = *runtime.CreateNode("Sun");
    sun.SetLocalEulerAngles({50, 30, 0});
    auto* light = sun.AddComponent<Engine::Light>();
    light->type = Engine::LightType::Directional;
    light->color = {1, 0.97f, 0.9f, 1};
}

Engine::Node& Part(Engine::Node& parent, const std::string& name, Primitive primitive, Color color, Vec3 size, Vec3 at,
                   Vec3 euler = {}) {
    Engine::Node& node = *parent.CreateChild(name);
    node.AddComponent<Engine::Model>(primitive, color, size);
    node.SetLocalPosition(at);
    if (!(euler == Vec3{})) node.SetLocalEulerAngles(euler);
    return node;
}

// Flat things on the ground are drawn lowest first, so each lies a little above the last.
void Flat(Engine::Node& parent, const std::string& name, Color color, float y, Vec3 at, float width, float depth) {
    Part(parent, name, Primitive::Plane, color, {width, 1, depth}, {at.x, y, at.z});
}

void Tree(Engine::Node& parent, const std::string& name, Vec3 at, float scale, Color leaf) {
    Part(parent, name + "Trunk", Primitive::Cylinder, Trunk, Vec3{0.35f, 1.2f, 0.35f} * scale,
         at + Vec3{0, 0.6f * scale, 0});
    Part(parent, name + "Crown", Primitive::Sphere, leaf, Vec3{1.6f, 1.5f, 1.6f} * scale,
         at + Vec3{0, 1.75f * scale, 0});
}

void PineTree(Engine::Node& parent, const std::string& name, Vec3 at, float scale) {
    Part(parent, name + "Trunk", Primitive::Cylinder, Trunk, Vec3{0.3f, 0.8f, 0.3f} * scale,
         at + Vec3{0, 0.4f * scale, 0});
    Part(parent, name + "Needles", Primitive::Cone, Color{0.16f, 0.55f, 0.32f, 1}, Vec3{1.4f, 2.4f, 1.4f} * scale,
         at + Vec3{0, 1.9f * scale, 0});
}

// A white picket fence from `from` along +x for `length`.
void Fence(Engine::Node& parent, const std::string& name, Vec3 from, float length) {
    const int posts = static_cast<int>(length / 0.7f) + 1;
    for (int i = 0; i < posts; ++i)
        Part(parent, name + "Post" + std::to_string(i), Primitive::Cube, Picket, {0.14f, 0.75f, 0.1f},
             from + Vec3{0.7f * F(i), 0.37f, 0});
    // Short rails: a long one would sort as one piece against everything along it.
    for (int i = 0; i + 1 < posts; ++i)
        Part(parent, name + "Rail" + std::to_string(i), Primitive::Cube, Picket, {0.7f, 0.1f, 0.06f},
             from + Vec3{0.7f * F(i) + 0.35f, 0.5f, 0.03f});
}

void FlowerBed(Engine::Node& parent, const std::string& name, Vec3 at, float width, float depth, int flowers) {
    Flat(parent, name, Soil, 0.03f, at, width, depth);
    const Color colours[] = {{1, 0.45f, 0.65f, 1}, {1, 0.9f, 0.3f, 1}, {0.95f, 0.3f, 0.3f, 1}, {0.75f, 0.5f, 1, 1}};
    for (int i = 0; i < flowers; ++i) {
        const float u = (F(i) + 0.5f) / F(flowers);
        const Vec3 spot = at + Vec3{(u - 0.5f) * (width - 0.4f), 0, (i % 2 ? 0.2f : -0.2f) * depth};
        Part(parent, name + "Leaves" + std::to_string(i), Primitive::Sphere, Leaf, {0.42f, 0.3f, 0.42f},
             spot + Vec3{0, 0.15f, 0});
        Part(parent, name + "Flower" + std::to_string(i), Primitive::Sphere, colours[i % 4], {0.26f, 0.22f, 0.26f},
             spot + Vec3{0, 0.36f, 0});
    }
}

void Pond(Engine::Node& parent, Vec3 at) {
    Part(parent, "PondRim", Primitive::Cylinder, Stone, {3.8f, 0.12f, 2.8f}, at + Vec3{0, 0.06f, 0});
    Part(parent, "PondWater", Primitive::Cylinder, Water, {3.3f, 0.06f, 2.3f}, at + Vec3{0, 0.12f, 0});
    Part(parent, "LilyPad1", Primitive::Cylinder, Leaf, {0.5f, 0.03f, 0.4f}, at + Vec3{-0.7f, 0.16f, 0.2f});
    Part(parent, "LilyPad2", Primitive::Cylinder, Leaf, {0.4f, 0.03f, 0.35f}, at + Vec3{0.8f, 0.16f, 0.4f});
    Part(parent, "DuckBody", Primitive::Sphere, Picket, {0.5f, 0.35f, 0.35f}, at + Vec3{0.2f, 0.3f, -0.2f});
    Part(parent, "DuckHead", Primitive::Sphere, Picket, {0.25f, 0.25f, 0.25f}, at + Vec3{0.42f, 0.52f, -0.25f});
    Part(parent, "DuckBeak", Primitive::Cone, Color{1, 0.65f, 0.1f, 1}, {0.12f, 0.2f, 0.12f},
         at + Vec3{0.6f, 0.5f, -0.26f}, {0, 0, -90});
}

void Fountain(Engine::Node& parent, Vec3 at) {
    Part(parent, "FountainBasin", Primitive::Cylinder, Stone, {2.4f, 0.5f, 2.4f}, at + Vec3{0, 0.25f, 0});
    Part(parent, "FountainWater", Primitive::Cylinder, Water, {2.0f, 0.06f, 2.0f}, at + Vec3{0, 0.52f, 0});
    Part(parent, "FountainColumn", Primitive::Cylinder, Stone, {0.35f, 1.2f, 0.35f}, at + Vec3{0, 1.0f, 0});
    Part(parent, "FountainBowl", Primitive::Cylinder, Stone, {1.0f, 0.18f, 1.0f}, at + Vec3{0, 1.6f, 0});
    Part(parent, "FountainSpray", Primitive::Sphere, Color{0.75f, 0.9f, 1, 0.9f}, {0.55f, 0.7f, 0.55f},
         at + Vec3{0, 2.0f, 0});
}

void BuildGround(Engine::Node& empty) {
    Engine::Node& ground = *empty.CreateChild("Ground");
    // Deep enough at the front that the camera, panned back as far as it goes, sees grass
    // to the bottom of the screen.
    ground.SetLocalPosition({0, 0, 3});
    ground.AddComponent<Engine::Model>(Primitive::Plane, Grass, Vec3{100, 1, 56});
    Engine::Node& scenery = *empty.CreateChild("Scenery");
    // The street up the middle to the fountain square, and a lane along the front of each row.
    // The street runs on past the bottom of the view, wherever the camera is.
    Flat(scenery, "Kerb", Kerb, 0.01f, {0, 0, -1.5f}, 3.6f, 47);
    Flat(scenery, "Street", Street, 0.02f, {0, 0, -1.5f}, 3.0f, 47);
    Flat(scenery, "Square", Kerb, 0.01f, {0, 0, 21.5f}, 6.4f, 6.4f);
    Flat(scenery, "SquareStones", Street, 0.02f, {0, 0, 21.5f}, 5.8f, 5.8f);
    for (int row = 0; row < 3; ++row) {
        const float z = SlotPosition(row * 2).z - 2.7f;
        Flat(scenery, "Lane" + std::to_string(row), Street, 0.02f, {0, 0, z}, 16, 1.5f);
    }
    Fountain(scenery, {0, 0, 22});
    Pond(scenery, {5.4f, 0, -5.0f});
    for (int row = 0; row < 2; ++row) {
        const float z = SlotPosition(row * 2).z + 4.6f;
        FlowerBed(scenery, "BedL" + std::to_string(row), {-2.6f, 0, z}, 1.0f, 2.2f, 3);
        FlowerBed(scenery, "BedR" + std::to_string(row), {2.6f, 0, z}, 1.0f, 2.2f, 3);
    }
    Fence(scenery, "FenceL", {-13.3f, 0, 26.6f}, 9.8f);
    Fence(scenery, "FenceR", {3.5f, 0, 26.6f}, 9.8f);
    // Trees along the sides, a wood behind the village and hills against the sky.
    const Color leaves[] = {{0.3f, 0.72f, 0.3f, 1}, {0.4f, 0.78f, 0.32f, 1}, {0.24f, 0.64f, 0.3f, 1}};
    int tree = 0;
    for (const float side : {-1.0f, 1.0f}) {
        for (int i = 0; i < 4; ++i) {
            const Vec3 at{side * (9.3f + 0.4f * F(i % 2)), 0, -1.0f + 7.0f * F(i)};
            Tree(scenery, "Tree" + std::to_string(++tree), at, 1.0f + 0.1f * F(i % 3), leaves[i % 3]);
        }
    }
    for (int i = 0; i < 13; ++i) {
        const float x = -15 + 2.5f * F(i);
        const float z = 27.4f + 0.8f * F((i * 7) % 3);
        const std::string name = "Wood" + std::to_string(i);
        if (i % 3 == 1) {
            PineTree(scenery, name, {x, 0, z}, 1.2f);
        } else {
            Tree(scenery, name, {x, 0, z}, 1.2f + 0.15f * F(i % 2), leaves[i % 3]);
        }
    }
    const Color hills[] = {{0.56f, 0.82f, 0.5f, 1}, {0.5f, 0.77f, 0.48f, 1}, {0.62f, 0.86f, 0.56f, 1}};
    for (int i = 0; i < 6; ++i) {
        const float width = 16 + 5 * F(i % 2);
        Part(scenery, "Hill" + std::to_string(i), Primitive::Sphere, hills[i % 3], {width, 4 + 1.5f * F(i % 3), 3},
             {-27 + 11 * F(i), -0.5f, 32.5f + 0.5f * F(i % 2)});
    }
}

Engine::Node& BuildSlots(Engine::Runtime& runtime) {
    Engine::Node& empty = *runtime.CreateNode("Empty");
    BuildGround(empty);
    Engine::Node& slotRoot = *empty.CreateChild("BuildingRoot");
    for (int32_t i = 0; i < SlotCount; ++i) {
        Engine::Node& slot = *slotRoot.CreateChild("Slot" + std::to_string(i));
        slot.SetLocalPosition(SlotPosition(i));
        auto* pfb = slot.AddComponent<BulidingPfb>();
        pfb->posId = i;
        BuildEmptyLot(slot);
        pfb->pfbArr = BuildSlotLooks(slot, i);
    }
    return slotRoot;
}

void BuildDamage(Engine::Runtime& runtime) {
    Engine::Node& groups = *runtime.CreateNode("DamageGroups");
    groups.AddComponent<DamageController>();
    for (int32_t i = 0; i < SlotCount; ++i) BuildDamageLooks(*groups.CreateChild("Damage" + std::to_string(i)), i);
}

void BuildCanvas(Engine::Runtime& runtime) {
    Engine::Node& canvas = *runtime.CreateNode("Canvas");
    canvas.AddRect().Stretch();
    // Drawn first: the repair marks and the hammer belong to the world, so the game root's
    // windows and tips lie over them and take the presses there.
    canvas.SetAsFirstSibling();
    Engine::Node& marks = UiFill(canvas, "RepairMarks");
    auto* controller = marks.AddComponent<DamageUIController>();
    controller->startingFixPrices = {100, 150, 200, 250, 300, 400};
    controller->factors = {1, 1.5f, 2, 2.5f, 3};
    for (int32_t i = 0; i < SlotCount; ++i) controller->fixPositiions.push_back(FixPosition(i));
    auto* repair = marks.AddComponent<UIButtonScript>();
    for (int32_t i = 0; i < SlotCount; ++i) {
        Engine::Button& mark = UiButton(marks, "Fix" + std::to_string(i), {0, 0}, {120, 120}, {0.95f, 0.55f, 0.1f, 1},
                                        "Fix", "FixBuilding", [repair, i] { repair->FixBuilding(i); });
        auto* anchor = mark.GetNode()->AddComponent<WorldAnchor>();
        anchor->worldPoint = FixPosition(i) + Engine::Vec3{0, 4.5f, 0};
        mark.GetNode()->SetActive(false);
    }
    GameSounds::AddClickSounds(canvas);
}

}  // namespace

void BuildMainCity(Engine::Runtime& runtime) {
    // Before "Empty": a search by name must meet the manager's node before the slot root.
    Engine::Node& mgrNode = *runtime.CreateNode("BuildingRoot");
    BuildCamera(runtime);
    Engine::Node& slotRoot = BuildSlots(runtime);
    auto* mgr = mgrNode.AddComponent<BuildingMgr>();
    mgr->areaCtt = {&slotRoot};
    mgr->areaID = 0;
    // A visited village shows the friend's damage, not the player's own.
    if (const GameRoot* root = GameRoot::instance(); root && root->IsInFriendMode) {
        BuildFriendMarkers(runtime);
    } else {
        BuildDamage(runtime);
    }
    BuildCanvas(runtime);
    BuildStreetTraffic(runtime);
    BuildMusic(runtime);
    runtime.CreateNode("CallGameRoot")->AddComponent<CallGameRoot>();
}

void RegisterMainCity(Engine::Runtime& runtime) {
    RegisterGameTemplates(runtime);
    RegisterCarTemplates(runtime);
    runtime.RegisterScene(MainCitySceneName, BuildMainCity);
}

}  // namespace Scenes
