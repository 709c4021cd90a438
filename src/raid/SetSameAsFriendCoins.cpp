/*
 * Rewrites the text on its own node at every update from the visited friend's coins, dropping any
 * fraction (12.9 counts as 12), and clears it when the amount is NaN.
 */
#include "raid/SetSameAsFriendCoins.h"

#include <cmath>

#include "engine/Node.h"
#include "engine/Text.h"
#include "framework/NumberText.h"
#include "village/GameRoot.h"

void SetSameAsFriendCoins::Update() {
    auto* label = GetComponent<Engine::Text>();
    if (!label) return;
    const GameRoot* root = GameRoot::instance();
    if (!root || !root->friendDt || std::isnan(root->friendDt->coin)) {
        label->text.clear();
        return;
    }
    label->text = Lumenkit::NumberText(std::trunc(root->friendDt->coin));
}
