#pragma once
// The building shop: one entry per slot of the shown area. Rows are loaded on the first
// opening and whenever the shown area changes; levels are read at every opening.
#include <cstdint>

#include "framework/StageActorSimplify.h"

namespace Engine {
class Node;
}
class GameRoot;

class ShopWnd : public Lumenkit::StageActorSimplify {
public:
    // Child i is the entry of slot i.
    Engine::Node* shopCtt = nullptr;
    GameRoot* gameRoot = nullptr;
    // -1 until the first opening loads the rows.
    int32_t areaID = -1;

    void InitWnd();
    void OpenWnd();
    void InitShopWndByArea();
    void RefreshWndByLevel();

protected:
    void OnBeforeDestroy() override {}
};
