/*
 * Each activation schedules a delayed destroy, which first checks that the node still exists.
 */
#include "village/HammerEff.h"

#include "engine/Handles.h"
#include "engine/Node.h"
#include "engine/Runtime.h"

void HammerEff::OnEnable() {
    Engine::NodeRef self = GetNode()->Ref();
    Delay(LifeSeconds, [self] {
        if (Engine::Node* node = self.Get()) node->Destroy();
    });
}
