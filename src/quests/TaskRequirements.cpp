/*
 * Puts the one fixed text into the linked element, whatever the quest number.
 */
#include "quests/TaskRequirements.h"

#include "engine/Text.h"

void TaskRequirements::SetText(int32_t) {
    if (text) text->text = Requirement;
}
