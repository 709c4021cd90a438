#pragma once
// A new list row: a copy of the row template from the owner's node pool, under the list with
// scale 1 and with its click sounds; none when the template is missing (the engine says so).
#include <string>

namespace Engine {
class Node;
}
namespace Lumenkit {
class StageActorSimplify;
}

Engine::Node* TakeListRow(Lumenkit::StageActorSimplify& owner, const std::string& rowTemplate, Engine::Node* listCtt);
