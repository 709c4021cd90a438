/*
 * Copies one piece of the current quest into the text or image component on its own node.
 * GetQuestDetail turns the chosen detail into a string, or none, and SetQuest applies it on each
 * Update, so a change of current quest is picked up without a call from outside.
 */
#include "quests/SetQuestThing.h"

#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "village/GameRoot.h"

std::optional<std::string> SetQuestThing::GetQuestDetail(QuestDetail QD) const {
    const GameRoot* root = gameRoot ? gameRoot : GameRoot::instance();
    if (!root) return std::nullopt;
    const QuestType qt = root->GetCurrentQuest();
    // Handled before the constants are fetched, because a reply comes from the player's quest data
    // and can be shown even when the constants are absent.
    if (QD == QuestDetail::Tip) {
        const std::shared_ptr<ChildQuest> meal = root->GetQuestData(qt);
        if (!meal || !meal->unseenReplies || meal->unseenReplies->empty()) return std::nullopt;
        return meal->unseenReplies->front().text.value_or("");
    }
    const std::shared_ptr<const ChildQuestConstants> c = root->GetQuestConstant(qt);
    if (!c) return std::nullopt;
    switch (QD) {
        // A quest without body lines gives an empty string, not none, so the text is cleared
        // instead of keeping the previous quest's body.
        case QuestDetail::Body: {
            std::string joined;
            if (c->body) {
                for (size_t i = 0; i < c->body->size(); ++i) {
                    if (i > 0) joined += "\n";
                    joined += (*c->body)[i];
                }
            }
            return joined;
        }
        case QuestDetail::GiftIndexAmount:
        case QuestDetail::GiftIndexType: {
            // The sign is tested before the cast; a negative index turned into size_t would become
            // a huge number.
            if (!c->gift || giftIndex < 0 || static_cast<size_t>(giftIndex) >= c->gift->size()) return std::nullopt;
            const Gifts& gift = (*c->gift)[static_cast<size_t>(giftIndex)];
            if (QD == QuestDetail::GiftIndexAmount) return "x " + std::to_string(gift.amount);
            return gift.type.value_or("");
        }
        default:
            return c->name.value_or("");
    }
}

void SetQuestThing::SetQuest() {
    const std::optional<std::string> detail = GetQuestDetail(questDetail);
    if (!detail) return;
    switch (questSetType) {
        case QuestSetType::Text:
            if (auto* text = GetNode()->GetComponent<Engine::Text>()) text->text = *detail;
            break;
        case QuestSetType::ImageToCoinOrEnergy:
            if (auto* image = GetNode()->GetComponent<Engine::Image>()) {
                // Any other kind, including the empty string of a gift without a type, leaves the
                // current picture in place.
                if (*detail == "coin") image->sprite = CoinSprite;
                if (*detail == "energy") image->sprite = EnergySprite;
            }
            break;
    }
}
