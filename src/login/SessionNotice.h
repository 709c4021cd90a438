#pragma once
// Shows FirebaseController::SessionMessage (the session has ended, progress is not saved)
// as a tip in whatever scene is up, once each time it is set. Put it on a node that
// survives scene loads; one per run.
#include "engine/Behaviour.h"

class SessionNotice : public Engine::Behaviour {
protected:
    void Update() override;
};
