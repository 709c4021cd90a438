/*
 * Works out what a raid did by comparing the victim's record before and after it, then turns that
 * into text, menu entries and a push message. RaidHitOf gives the hit, RaidNoticeText words it,
 * and WithRaidNotice puts both the raider and that text into the record's menu. The functions
 * share no state: they take JSON by value or const reference and return the result. Parts of a
 * record with an unexpected shape are read as zero, skipped or replaced, so an odd record doesn't
 * stop the notice.
 */
#include "core/RaidNotice.h"

#include <algorithm>
#include <cmath>

namespace Core {
namespace {

// Gives 0 when the record is not an object, the key is absent or its value is not a number.
double NumberOr(const Json& record, const char* key) {
    const auto found = record.is_object() ? record.find(key) : record.end();
    return record.is_object() && found != record.end() && found->is_number() ? found->get<double>() : 0;
}

// Adds up every building of every area, so damage shows as a higher sum: 1 and 0 becoming 1 and 1
// raises it from 1 to 2.
double TotalBrokenness(const Json& record) {
    double total = 0;
    const auto areas = record.is_object() ? record.find("areas") : record.end();
    if (!record.is_object() || areas == record.end() || !areas->is_array()) return 0;
    for (const Json& area : *areas) {
        const auto buildings = area.is_object() ? area.find("buildings") : area.end();
        if (!area.is_object() || buildings == area.end() || !buildings->is_array()) continue;
        for (const Json& building : *buildings) total += NumberOr(building, "brokenness");
    }
    return total;
}

// The list at `key` of `object`, made an empty one when it is anything else.
Json& ListAt(Json& object, const char* key) {
    Json& list = object[key];
    if (!list.is_array()) list = Json::array();
    return list;
}

}  // namespace

std::optional<RaidHit> RaidHitOf(const Json& before, const Json& after) {
    RaidHit hit;
    hit.shieldBroken = NumberOr(after, "shield") < NumberOr(before, "shield");
    // Each side is cut to whole coins before subtracting: 100.9 to 99.2 counts as 1 coin, 100.9 to
    // 100.1 as none.
    const double lost = std::trunc(NumberOr(before, "coin")) - std::trunc(NumberOr(after, "coin"));
    // A gain of coins is negative here and becomes 0. The upper bound keeps the value within what
    // a double holds exactly and int64_t can take.
    hit.coinsTaken = static_cast<int64_t>(std::clamp(lost, 0.0, 9e15));
    hit.buildingDamaged = TotalBrokenness(after) > TotalBrokenness(before);
    if (!hit.shieldBroken && hit.coinsTaken == 0 && !hit.buildingDamaged) return std::nullopt;
    // A hit that took coins or did damage got past the shields.
    if (hit.coinsTaken > 0 || hit.buildingDamaged) hit.shieldBroken = false;
    return hit;
}

std::string RaidNoticeText(const std::string& raiderName, const RaidHit& hit) {
    const std::string name = raiderName.empty() ? std::string("A friend") : raiderName;
    if (hit.shieldBroken && hit.coinsTaken == 0) return name + " raided your village and broke a shield";
    // With no coins taken and no broken shield, a hit from RaidHitOf can only be damage, so
    // buildingDamaged needs no test. Damage that came with lost coins is not mentioned; the coins
    // are.
    if (hit.coinsTaken == 0) return name + " raided your village and damaged a building";
    return name + " raided your village and took " + std::to_string(hit.coinsTaken) +
           (hit.coinsTaken == 1 ? " coin" : " coins");
}

Json WithRevenge(Json menu, const std::string& raiderId, const std::string& raiderName, int64_t attackTime) {
    if (!menu.is_object()) menu = Json::object();
    Json& revenge = ListAt(menu, "revenge");
    Json kept = Json::array();
    kept.push_back(Json{{"playerName", raiderName}, {"playerId", raiderId}, {"attackTime", attackTime}});
    for (Json& entry : revenge) {
        // The new entry already counts towards the limit, so of 20 other raiders the first 19
        // stay. An older entry of this raider is passed over and takes no place.
        if (kept.size() >= RevengeLimit) break;
        const auto id = entry.is_object() ? entry.find("playerId") : entry.end();
        const bool sameRaider =
            entry.is_object() && id != entry.end() && id->is_string() && id->get_ref<const std::string&>() == raiderId;
        if (!sameRaider && entry.is_object()) kept.push_back(std::move(entry));
    }
    revenge = std::move(kept);
    return menu;
}

Json WithInboxMessage(Json menu, const std::string& text) {
    if (!menu.is_object()) menu = Json::object();
    Json& inbox = menu["inbox"];
    if (!inbox.is_object()) inbox = Json::object();
    Json& messages = ListAt(inbox, "unreadMessages");
    Json kept = Json::array();
    kept.push_back(Json{{"message", text}, {"link", ""}});
    for (Json& message : messages) {
        if (kept.size() >= InboxLimit) break;
        if (message.is_object()) kept.push_back(std::move(message));
    }
    messages = std::move(kept);
    const double unread = std::max(0.0, NumberOr(inbox, "unreadCount"));
    // The stored count is held to the list's new length: 5 unread with 2 old messages gives min(6,
    // 3) = 3.
    inbox["unreadCount"] = static_cast<int64_t>(std::min(unread + 1, static_cast<double>(messages.size())));
    return menu;
}

Json WithRaidNotice(Json record, const std::string& raiderId, const std::string& raiderName, const RaidHit& hit,
                    int64_t attackTime) {
    // A record that is not an object is returned unchanged, without a notice.
    if (!record.is_object()) return record;
    Json menu = record.contains("menu") ? std::move(record["menu"]) : Json::object();
    menu = WithRevenge(std::move(menu), raiderId, raiderName, attackTime);
    record["menu"] = WithInboxMessage(std::move(menu), RaidNoticeText(raiderName, hit));
    return record;
}

std::string RaidPushMessage(const std::string& raiderId, const std::string& text) {
    const Json message = {{"from", "Meal Village"},
                          {"notification", {{"title", "Your village was raided"}, {"body", text}}},
                          {"data", {{"kind", "raid"}, {"raiderId", raiderId}}}};
    // Replaces invalid UTF-8 in the texts; the library's default handler would throw on it.
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace Core
