#pragma once
// The records a new player starts with (one area of six level-1 buildings, 2000 coins,
// 30 energy, one charge, no friends, empty quests).
#include <string>

#include "records/Records.h"

PlayerData GetInitializedPlayerData(const std::string& playerId, const std::string& userEmail);
PlayerQuestData GetInitializedQuestData();
