#include "scenes/MainCityScene.h"

#include <string>

#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Light.h"
#include "engine/Model.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "scenes/GameTemplates.h"
#include "scenes/UiKit.h"
#include "scenes/VillageLooks.h"
#include "scenes/WorldAnchor.h"
#include "village/BuildingMgr.h"
#include "village/BulidingPfb.h"
#include "village/CallGameRoot.h"
#include "village/CameraSmooth.h"
#include "village/DamageController.h"
#include "village/DamageUIController.h"
#include "village/UIButtonScript.h"

namespace Scenes {

namespace {

constexpr Engine::Color Sky{0.55f, 0.82f, 0.98f, 1};
constexpr Engine::Color Grass{0.42f, 0.78f, 0.32f, 1};
constexpr Engine::Color Street{0.86f, 0.8f, 0.66f, 1};

void BuildCamera(Engine::Runtime& runtime) {
    Engine::Node& node = *runtime.CreateNode("Main Camera");
    node.SetLocalPosition({0, 30, -20});
    node.SetLocalEulerAngles({50, 0, 0});
    auto* camera = node.AddComponent<Engine::Camera>();
    camera->isMain = true;
    camera->fieldOfView = 60;
    camera->background = Sky;
    auto* smooth = node.AddComponent<CameraSmooth>();
    smooth->movingForce = 20;
    smooth->zoomAngle = 35;
    smooth->zoomHeight = 14;
    smooth->zoomSpeed = 2;
    smooth->interval = 0.15f;

    Engine::Node& sun = *runtime.CreateNode("Sun");
    sun.SetLocalEulerAngles({50, -30, 0});
    auto* light = sun.AddComponent<Engine::Light>();
    light->type = Engine::LightType::Directional;
    light->color = {1, 0.97f, 0.9f, 1};
}

void BuildGround(Engine::Node& empty) {
    Engine::Node& ground = *empty.CreateChild("Ground");
    ground.SetLocalPosition({0, 0, 12});
    ground.AddComponent<Engine::Model>(Engine::Primitive::Plane, Grass, Engine::Vec3{70, 1, 70});
    Engine::Node& street = *empty.CreateChild("Street");
    street.SetLocalPosition({0, 0.02f, 12});
    street.AddComponent<Engine::Model>(Engine::Primitive::Plane, Street, Engine::Vec3{3, 1, 40});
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
    Engine::Node& marks = UiFill(canvas, "RepairMarks");
    auto* controller = marks.AddComponent<DamageUIController>();
    controller->startingFixPrices = {100, 150, 200, 250, 300, 400};
    controller->factors = {1, 1.5f, 2, 2.5f, 3};
    for (int32_t i = 0; i < SlotCount; ++i) controller->fixPositiions.push_back(FixPosition(i));
    auto* repair = marks.AddComponent<UIButtonScript>();
    for (int32_t i = 0; i < SlotCount; ++i) {
        Engine::Button& mark = UiButton(marks, "Fix" + std::to_string(i), {0, 0}, {120, 120},
                                        {0.95f, 0.55f, 0.1f, 1}, "Fix", "FixBuilding",
                                        [repair, i] { repair->FixBuilding(i); });
        auto* anchor = mark.GetNode()->AddComponent<WorldAnchor>();
        anchor->worldPoint = FixPosition(i) + Engine::Vec3{0, 6, 0};
        mark.GetNode()->SetActive(false);
    }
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
    BuildDamage(runtime);
    BuildCanvas(runtime);
    runtime.CreateNode("CallGameRoot")->AddComponent<CallGameRoot>();
}

void RegisterMainCity(Engine::Runtime& runtime) {
    RegisterGameTemplates(runtime);
    runtime.RegisterScene(MainCitySceneName, BuildMainCity);
}

}  // namespace Scenes
