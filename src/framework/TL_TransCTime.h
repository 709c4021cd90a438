#pragma once
// The behaviour of a "TL_TransCTime" mover node: slides one node's local position in a
// straight line to a target in a fixed time of game time, then calls back once.
//
// Frame by frame, while the mover is active: while timer / totalTime is below 1 the timer
// advances (capped at totalTime) and the node is placed along the line, so it reaches the
// target on the frame the time runs out; on the next frame the node is set to the target
// again, the callback runs, and the mover goes inactive. A time of 0 ends on the first
// frame. Hiding the mover cuts the move off without a callback; hiding the moved node does not.
#include <functional>

#include "engine/Handles.h"
#include "engine/Math.h"
#include "framework/StageActorSimplify.h"

namespace Lumenkit {

// Kinds of motion the framework names; the timed move is the constant-time kind.
enum class TRANSTYPE { CONSTANTSPEED = 0, CONSTANTTIME = 1, LERP = 2 };
enum class TRANSMODE { CONSTANTSPEED = 0 };

class TL_TransCTime : public StageActorSimplify {
public:
    Engine::NodeRef mainBody;
    Engine::Vec3 startPosition;
    Engine::Vec3 transTar;
    Engine::Vec3 offsetDir;
    float totalTime = 0;
    float timer = 0;
    std::function<void()> callback;

    // Starts moving targetObj's node from its current local position; runs from the mover's
    // next frame step on. timer is left as it is (0 on a fresh mover).
    void InitPfb(Transform targetObj, Engine::Vec3 targetPosition, float time, std::function<void()> ac);

protected:
    void OnBeforeDestroy() override {}
    void Update() override;

private:
    void End();

    bool moving = false;  // a mover copied without a move stays put
};

}  // namespace Lumenkit
