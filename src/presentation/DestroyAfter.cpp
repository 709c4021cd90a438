/*
 * Counts time down frame by frame and destroys the node at zero.
 */
#include "presentation/DestroyAfter.h"

#include "engine/Node.h"
#include "engine/Runtime.h"

void DestroyAfter::Update() {
    time -= GetRuntime().GetTime().deltaTime;
    if (time <= 0) GetNode()->Destroy();
}
