#pragma once
// Internal: what a raid tells its victim. When the core stores a friend's raid hit it puts
// the raider at the front of the victim's revenge list and a message in the victim's inbox
// itself, so that the raider never reads or writes the victim's menu, and the message always
// says what the hit really did.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/JsonValue.h"

namespace Core {

inline constexpr size_t RevengeLimit = 20;
inline constexpr size_t InboxLimit = 20;

struct RaidHit {
    int64_t coinsTaken = 0;  // whole coins the victim lost
    bool shieldBroken = false;
    bool buildingDamaged = false;
};

// What a raid write accepted by the rules did to the victim's record; none when it changed
// nothing a raid changes (coins, shields, brokenness).
std::optional<RaidHit> RaidHitOf(const Json& before, const Json& after);

// "<name> raided your village and took N coins", "... and damaged a building" (a hit that
// found no coins to take) or "... and broke a shield".
std::string RaidNoticeText(const std::string& raiderName, const RaidHit& hit);

// `menu` with the raider first on its revenge list (newest first, no player twice, at most
// RevengeLimit entries); anything there that is not a list is replaced.
Json WithRevenge(Json menu, const std::string& raiderId, const std::string& raiderName, int64_t attackTime);
// `menu` with `text` first in its inbox (at most InboxLimit messages) and one more unread,
// never more unread than the inbox holds.
Json WithInboxMessage(Json menu, const std::string& text);
// The victim's whole record with both, its menu made where it has none.
Json WithRaidNotice(Json record, const std::string& raiderId, const std::string& raiderName, const RaidHit& hit,
                    int64_t attackTime);

// The push message that tells the victim's devices.
std::string RaidPushMessage(const std::string& raiderId, const std::string& text);

}  // namespace Core
