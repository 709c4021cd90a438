/*
 * Queues tip texts and shows them one per ShowTips call. A text leaves the queue only after its
 * copy has been filled, so a missing container or template delays it without losing it.
 */
#include "framework/RFrameWork.h"

#include <utility>

#include "engine/Animator.h"
#include "engine/Runtime.h"

namespace Lumenkit {

void RFrameWork::AddTips(std::string tips) {
    tipsQueue.push_back(std::move(tips));
    // Shows the oldest text, not necessarily the new one: with A waiting, adding B shows A and
    // leaves B queued.
    ShowTips();
}

void RFrameWork::ShowTips() {
    Engine::Node* container = tipsCtt.Get();
    if (!container || container->IsLeaving()) {
        container = GetRuntime().FindByPath(TipsContainerPath);
        tipsCtt = container ? container->Ref() : Engine::NodeRef();
    }
    if (!container || tipsQueue.empty()) return;

    Engine::Node* tip = GetNodeFromPool("Tips");
    if (!tip) return;  // the tip stays queued; the engine has named the missing template
    tip->SetParent(container, true);
    if (auto* animator = tip->GetComponent<Engine::Animator>()) animator->SetInteger("state", 1);
    tip->SetLocalScale(Engine::Vec3::One());
    SetString(tip, tipsQueue.front());
    tipsQueue.pop_front();
}

}  // namespace Lumenkit
