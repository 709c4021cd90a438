#pragma once
// The quest window's three meal pages and their tabs: one page shown at a time, its tab at
// full size, and on each tab a mark while that meal has a reviewer's reply waiting.
#include <array>
#include <cstdint>

#include "engine/Behaviour.h"

namespace Engine {
class Node;
}
class GameRoot;

class MealPages : public Engine::Behaviour {
public:
    static constexpr float OtherTabScale = 0.82f;

    GameRoot* gameRoot = nullptr;          // none: the game root alive now
    std::array<Engine::Node*, 3> pages{};  // breakfast, lunch, dinner
    std::array<Engine::Node*, 3> tabs{};
    std::array<Engine::Node*, 3> replyMarks{};  // shown while the meal has a reply

    // Makes quest number `quest` (1..3) current and shows its page; other numbers do nothing.
    void ShowMeal(int32_t quest);
    // Shows the meal a reply waits on: the current one if it has one, else the first that
    // has, else the current one.
    void ShowMealWithReply();

protected:
    void Update() override;

private:
    GameRoot* Root() const;
};
