#pragma once
// The quest window: opened and closed by the village window, it opens the detail window of
// a quest.
#include <cstdint>

#include "framework/StageActorSimplify.h"

namespace Engine {
class Node;
}
class MainCity;

class TaskWnd : public Lumenkit::StageActorSimplify {
public:
    MainCity* mainCity = nullptr;
    Engine::Node* TaskDetailWnd = nullptr;  // carries the TaskDetailWnd

    void InitTaskWnd(MainCity* city) { mainCity = city; }
    void BtnCloseWnd();
    // idx: quest number 1..3.
    void OpenDetailWnd(int32_t idx);

protected:
    void OnBeforeDestroy() override {}
};
