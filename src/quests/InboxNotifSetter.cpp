/*
 * Sets the image on its own node each frame by whether breakfast, lunch or dinner in the player's
 * quest record has unseen replies.
 */
#include "quests/InboxNotifSetter.h"

#include "cloud/FirebaseController.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "village/GameRoot.h"

namespace {

bool HasReplies(const std::optional<ChildQuest>& meal) {
    return meal && meal->unseenReplies && !meal->unseenReplies->empty();
}

}  // namespace

void InboxNotifSetter::Update() {
    const GameRoot* root = GameRoot::instance();
    if (!root || !root->hasInitialized) return;
    auto* badge = GetNode()->GetComponent<Engine::Image>();
    if (!badge) return;
    const std::shared_ptr<PlayerQuestData> quests = FirebaseController::instance().playerQuestData();
    // A missing quest record counts as no replies, so the badge goes off.
    const bool replies =
        quests && (HasReplies(quests->breakfast) || HasReplies(quests->lunch) || HasReplies(quests->dinner));
    badge->SetEnabled(replies);
}
