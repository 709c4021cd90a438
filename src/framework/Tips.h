#pragma once
// The behaviour of a "Tips" copy: the tip removes its node three seconds of game time after
// it is shown.
#include "framework/StageActorSimplify.h"

namespace Lumenkit {

class Tips : public StageActorSimplify {
public:
    static constexpr float ShowSeconds = 3;

protected:
    void OnEnable() override;
    void OnBeforeDestroy() override {}
};

}  // namespace Lumenkit
