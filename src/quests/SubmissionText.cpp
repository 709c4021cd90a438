/*
 * Each frame writes the game root's count for SubmissionID into the node's own text; without
 * either, the old text stays.
 */
#include "quests/SubmissionText.h"

#include <string>

#include "engine/Node.h"
#include "engine/Text.h"
#include "village/GameRoot.h"

void SubmissionText::Update() {
    GameRoot* root = gameRoot ? gameRoot : GameRoot::instance();
    auto* label = GetNode()->GetComponent<Engine::Text>();
    if (!root || !label) return;
    label->text = std::to_string(root->GetSubmissions(SubmissionID));
}
