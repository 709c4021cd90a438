/*
 * Steps the node by velocity times frame time, so its speed does not depend on the frame rate.
 */
#include "presentation/Car.h"

#include "engine/Node.h"
#include "engine/Runtime.h"

void Car::Update() {
    const float frameTime = GetRuntime().GetTime().deltaTime;
    Engine::Node* node = GetNode();
    node->SetPosition(node->Position() + direction * frameTime);
    time -= frameTime;
    if (time <= 0) node->Destroy();
}
