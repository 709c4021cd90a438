/*
 * Turns a press on a target into a hit on its slot and starts the timed return home, and moves the
 * target to its model's screen position on each update.
 */
#include "raid/AttackTarPfb.h"

#include "engine/Camera.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "raid/AttackRedirectionWatcher.h"
#include "raid/FriendCity.h"

void AttackTarPfb::InitPfb(int32_t slot, FriendCity* city) {
    id = slot;
    friendCity = city;
}

void AttackTarPfb::BtnAttack() {
    // Checked before AddBreakLvl so that a press without a charge does not start the return
    // either.
    if (!friendCity || friendCity->ChargesLeft() <= 0) return;
    friendCity->AddBreakLvl(id);
    if (AttackRedirectionWatcher* watcher = AttackRedirectionWatcher::instance.Get()) watcher->SetRedirection();
}

void AttackTarPfb::Update() {
    const Engine::Node* model = anchor.Get();
    const Engine::Camera* camera = GetRuntime().MainCamera();
    if (!model || !camera) return;
    const Engine::Vec3 screen = camera->WorldToScreenPoint(model->Position());
    GetNode()->SetPosition({screen.x, screen.y, 0});
}
