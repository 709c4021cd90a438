/*
 * Switches the button and its caption by the player's charge on every refresh.
 */
#include "raid/RaidButtonGate.h"

#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Text.h"

void RaidButtonGate::Refresh() {
    auto* button = GetComponent<Engine::Button>();
    auto* caption = GetComponent<Engine::Text>();
    // Must come before the overwrite below, which would lose the scene's caption.
    if (caption && readyCaption.empty()) readyCaption = caption->text;
    const bool ready = PlayerHasCharge();
    if (button) button->interactable = ready;
    if (caption) caption->text = ready ? readyCaption : NoChargeCaption;
}
