#pragma once
// Where a friend's picture is: the address in the friend's own record as the cache holds it,
// otherwise the one kept with the friend entry; empty when neither has one.
#include <string>

#include "records/Records.h"

std::string FriendPictureAddress(const Friend& friendEntry);
std::string FriendPictureAddress(const PlayerData& friendRecord);
