/*
 * Records one more pending submission with the game root, then writes the count it reads back into
 * the confirmation text.
 */
#include "quests/QuestSubmissionHijacker.h"

#include <string>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "village/GameRoot.h"

void QuestSubmissionHijacker::UpdateSubmissionsText() {
    GameRoot* root = gameRoot ? gameRoot : GameRoot::instance();
    if (!root) {
        GetRuntime().GetLog().Error("QuestSubmissionHijacker: no game root; the submission is not added");
        return;
    }
    root->AddPendingQuestSubmission(1);
    // Checked after the add, so a scene without the text element still gets its submission added;
    // only the message is skipped.
    if (!text) {
        GetRuntime().GetLog().Error("QuestSubmissionHijacker: no confirmation text element is set in the scene");
        return;
    }
    const int32_t pending = root->GetSubmissions();
    text->text = "Your submission will be evaluated in 24 hours.\n(" + std::to_string(pending) +
                 (pending == 1 ? " pending submission)" : " pending submissions)");
}
