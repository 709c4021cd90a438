#pragma once
// One self-updating element of the quest page: the current quest's name, body, a gift's
// amount or kind (as a coin or energy picture), or the reviewer's latest reply. Content the
// quest cannot give (no reply, a gift index beyond the list) is left as it was.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Sprite.h"

class GameRoot;

class SetQuestThing : public Engine::Behaviour {
public:
    enum class QuestDetail : int32_t { Body = 0, GiftIndexAmount = 1, GiftIndexType = 2, QuestName = 3, Tip = 4 };
    enum class QuestSetType : int32_t { Text = 0, ImageToCoinOrEnergy = 1 };

    QuestDetail questDetail = QuestDetail::QuestName;
    QuestSetType questSetType = QuestSetType::Text;
    int32_t giftIndex = 0;
    Engine::SpritePtr CoinSprite;
    Engine::SpritePtr EnergySprite;
    GameRoot* gameRoot = nullptr;  // none: the game root alive now

    // None where the content is to stay as it is.
    std::optional<std::string> GetQuestDetail(QuestDetail QD) const;
    void SetQuest();

protected:
    void Update() override { SetQuest(); }
};
