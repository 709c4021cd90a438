#pragma once
// The confirmation panel: adds the submission being sent to the current quest and says how
// many of that meal's submissions now wait for review.
#include "engine/Behaviour.h"

namespace Engine {
class Text;
}
class GameRoot;

class QuestSubmissionHijacker : public Engine::Behaviour {
public:
    Engine::Text* text = nullptr;  // the confirmation
    GameRoot* gameRoot = nullptr;  // none: the game root alive now

    // The kind added is whatever the game root's submissionType holds.
    void UpdateSubmissionsText();
};
