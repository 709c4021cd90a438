/*
 * Passes control to the game root's RefreshScene at Start; without a root it logs an error and
 * stops there.
 */
#include "village/CallGameRoot.h"

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "village/GameRoot.h"

void CallGameRoot::Start() {
    GameRoot* root = GameRoot::instance();
    if (!root) {
        GetRuntime().GetLog().Error(
            "CallGameRoot: no game root; the login scene creates it before loading \"MainCity\"");
        return;
    }
    root->RefreshScene();
}
