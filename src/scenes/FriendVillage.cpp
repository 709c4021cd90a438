/*
 * Lays out a hidden flame marker for each slot and house level from 2 up and hands their root to
 * the FriendCity that GameRoot holds; BuildEmptyLot adds a hidden plane to a slot. Markers are
 * addressed by position, so the order in which slots and levels are created matters. Without a
 * GameRoot or a FriendCity the markers are built but handed to no one, so the friend city has to
 * exist first.
 */
#include "scenes/FriendVillage.h"

#include <string>

#include "engine/Model.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/SpriteRenderer.h"
#include "raid/FriendCity.h"
#include "scenes/VillageLooks.h"
#include "village/GameRoot.h"

namespace Scenes {

namespace {

// Above the roof of a house of that level: a floor every second level.
float FlameHeight(int32_t level) { return 1.4f * static_cast<float>((level + 1) / 2) + 2.0f; }

std::string MarkerName(int32_t index) { return index == 0 ? "Image" : "Image (" + std::to_string(index) + ")"; }

}  // namespace

void BuildFriendMarkers(Engine::Runtime& runtime) {
    Engine::Node& root = *runtime.CreateNode("BreakUiCtt");
    const Engine::SpritePtr flames = runtime.LoadSprite("Raid/flames");
    for (int32_t slot = 0; slot < SlotCount; ++slot) {
        Engine::Node& group = *root.CreateChild("Marks" + std::to_string(slot));
        group.SetLocalPosition(SlotPosition(slot));
        // Level 1 gets no marker, so the index is level - 2: level 2 makes "Image", level 3 makes
        // "Image (1)".
        for (int32_t level = 2; level <= LevelsPerSlot; ++level) {
            Engine::Node& marker = *group.CreateChild(MarkerName(level - 2));
            Engine::Node& fire = *marker.CreateChild("Flames");
            // The integer division rises once per floor: level 2 gives 1.4 * 1 + 2 = 3.4, levels 3
            // and 4 both give 4.8.
            fire.SetLocalPosition({0, FlameHeight(level), 0});
            fire.SetLocalScale(Engine::Vec3::One() * 1.6f);
            auto* picture = fire.AddComponent<Engine::SpriteRenderer>();
            picture->sprite = flames;
            picture->sortingOrder = 3;
            marker.SetActive(false);
        }
    }
    GameRoot* gameRoot = GameRoot::instance();
    FriendCity* city = gameRoot && gameRoot->friendCity ? gameRoot->friendCity->GetComponent<FriendCity>() : nullptr;
    if (city) city->breakUiCtt = root.Ref();
}

// Call this before the slot gets other children, since the lot has to be its child 0.
void BuildEmptyLot(Engine::Node& slot) {
    Engine::Node& lot = *slot.CreateChild("Lot");
    lot.AddComponent<Engine::Model>(Engine::Primitive::Plane, Engine::Color{0.58f, 0.4f, 0.26f, 1},
                                    Engine::Vec3{4, 1, 4});
    lot.SetLocalPosition({0, 0.03f, 0});
    lot.SetActive(false);
}

}  // namespace Scenes
