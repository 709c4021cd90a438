#pragma once
// A player as the benchmarks see one: a new player's village (six buildings) with twenty
// friends, about 3 KB as JSON.
#include <string>

#include "records/Records.h"

PlayerData TypicalPlayer(const std::string& playerId, const std::string& email);
