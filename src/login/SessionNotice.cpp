/*
 * Polls the shared session message each frame and clears it once its tip is added.
 */
#include "login/SessionNotice.h"

#include "cloud/FirebaseController.h"
#include "framework/RFrameWork.h"

void SessionNotice::Update() {
    if (!FirebaseController::SessionMessage) return;
    Lumenkit::RFrameWork::Instance()->AddTips(*FirebaseController::SessionMessage);
    FirebaseController::SessionMessage.reset();
}
