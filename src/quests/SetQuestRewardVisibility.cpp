/*
 * Polls the game root and calls SetActive just when the child's state differs; without a root the
 * child is hidden.
 */
#include "quests/SetQuestRewardVisibility.h"

#include "engine/Node.h"
#include "village/GameRoot.h"

void SetQuestRewardVisibility::Update() {
    Engine::Node* reward = GetNode()->Child(1);
    if (!reward) return;
    const GameRoot* root = _gr ? _gr : GameRoot::instance();
    const bool waiting = root && root->GetQuestGiftBool(ID);
    if (reward->ActiveSelf() != waiting) reward->SetActive(waiting);
}
