#pragma once
// The hammer shown over a repaired or upgraded building; removes itself 3 s after each
// activation (hiding it first drops that removal).
#include "framework/StageActorSimplify.h"

class HammerEff : public Lumenkit::StageActorSimplify {
public:
    static constexpr float LifeSeconds = 3;

protected:
    void OnEnable() override;
    void OnBeforeDestroy() override {}
};
