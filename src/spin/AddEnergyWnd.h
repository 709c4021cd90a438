#pragma once
// The energy window: how to get more energy. Its content is made by the scene.
#include "framework/StageActorSimplify.h"

class AddEnergyWnd : public Lumenkit::StageActorSimplify {
public:
    void OpenWnd() { Show(); }
    void btnClose() { Hide(); }

protected:
    void OnBeforeDestroy() override {}
};
