/*
 * Sets the scale after attaching the row, so that it ends at 1 whatever attaching did to it.
 */
#include "raid/ListRow.h"

#include "engine/Node.h"
#include "framework/StageActorSimplify.h"
#include "presentation/GameSounds.h"

Engine::Node* TakeListRow(Lumenkit::StageActorSimplify& owner, const std::string& rowTemplate, Engine::Node* listCtt) {
    Engine::Node* row = owner.GetNodeFromPool(rowTemplate);
    if (!row) return nullptr;
    if (listCtt) row->SetParent(listCtt);
    row->SetLocalScale(Engine::Vec3::One());
    GameSounds::AddClickSounds(*row);
    return row;
}
