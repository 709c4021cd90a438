#pragma once
// Internal: what a player who was added as a friend is told. The adder writes only their own
// record, so the core puts the message in the added player's inbox itself, as it does for a
// raid's victim.
#include <string>
#include <vector>

#include "core/JsonValue.h"

namespace Core {

// The ids on `after`'s friends list that `before`'s did not hold, in list order, each once;
// never `ownId`.
std::vector<std::string> FriendsAdded(const Json& before, const Json& after, const std::string& ownId);

// "<name> added you as a friend"
std::string FriendNoticeText(const std::string& adderName);

}  // namespace Core
