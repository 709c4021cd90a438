#include "framework/TL_TransCTime.h"

#include <algorithm>
#include <utility>

#include "engine/Log.h"
#include "engine/Runtime.h"

namespace Lumenkit {

void TL_TransCTime::InitPfb(Transform targetObj, Engine::Vec3 targetPosition, float time, std::function<void()> ac) {
    if (!targetObj.node) {
        GetRuntime().GetLog().Error("移动脚本参数有误_移动物体为空");
        return;
    }
    Engine::Vec3 from = targetObj.node->LocalPosition();
    startPosition = from;
    mainBody = targetObj.node->Ref();
    transTar = targetPosition;
    offsetDir = targetPosition - from;
    totalTime = time;
    callback = std::move(ac);
    moving = true;
}

void TL_TransCTime::Update() {
    if (!moving) return;
    Engine::Node* body = mainBody.Get();
    if (!body) {
        // The moved node is gone: nothing to place and nobody to tell.
        callback = nullptr;
        End();
        return;
    }
    // Written as "below 1" so that 0 / 0 (a move of no time) ends at once.
    if (timer / totalTime < 1) {
        timer = std::min(timer + GetRuntime().GetTime().deltaTime, totalTime);
        body->SetLocalPosition(startPosition + offsetDir * (timer / totalTime));
        return;
    }
    body->SetLocalPosition(startPosition + offsetDir);
    auto done = std::move(callback);
    callback = nullptr;
    if (done) done();
    End();
}

void TL_TransCTime::End() {
    moving = false;
    timer = 0;
    if (Engine::Node* mover = GetNode()) {
        mover->SetActive(false);
        RecycleToPool(mover);  // never taken, since copies are not named after their key
    }
}

}  // namespace Lumenkit
