/*
 * SetRedirection arms the watcher, and Update counts down only while it is armed.
 */
#include "raid/AttackRedirectionWatcher.h"

#include "raid/FriendCity.h"
#include "village/GameRoot.h"

void AttackRedirectionWatcher::Awake() {
    instance = this;
    redirectionTimer = Timer(redirectionTime);
}

void AttackRedirectionWatcher::SetRedirection() {
    isRedirection = true;
    redirectionTimer.refresh();
}

void AttackRedirectionWatcher::Refresh() {
    isRedirection = false;
    redirectionTimer.refresh();
}

void AttackRedirectionWatcher::Update() {
    if (!isRedirection) return;
    redirectionTimer.countDown();
    if (!redirectionTimer.isFinished()) return;
    // Disarmed before going back, so the next frame does not trigger the return again, even if no
    // friend city was found.
    Refresh();
    GameRoot* root = GameRoot::instance();
    if (root && root->friendCity) root->friendCity->BtnBackFun();
}
