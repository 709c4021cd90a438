/*
 * Compares the wanted state with the label's own on each frame and switches the label only when
 * they differ.
 */
#include "login/LoadingIndicator.h"

#include "cloud/DataInterface.h"
#include "cloud/FirebaseController.h"
#include "engine/Node.h"

bool LoadingIndicator::Waiting() {
    const DataInterface* data = DataInterface::instance();
    // A data interface that has not started also counts as waiting.
    return FirebaseController::signedIn && !(data && data->isLoading());
}

void LoadingIndicator::Update() {
    if (!label) return;
    const bool waiting = Waiting();
    if (label->ActiveSelf() != waiting) label->SetActive(waiting);
}
