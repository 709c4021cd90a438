#include "core/AccessRules.h"

#include <algorithm>
#include <cmath>

#include "core/DbPath.h"

namespace Core {
namespace {

const std::string playerData = "PlayerData";
const std::string playerQuestData = "PlayerQuestData";
const std::string deviceToken = "PlayerDeviceToken";
const std::string activities = "Activities";
const std::string questConstants = "QuestConstants";
const std::string version = "Version";

bool OwnsActivityKey(const std::string& userId, const std::string& key) {
    if (key.size() <= userId.size() || key.compare(0, userId.size(), userId) != 0) return false;
    return std::all_of(key.begin() + static_cast<std::ptrdiff_t>(userId.size()), key.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool OwnRecord(const Identity& who, const std::vector<std::string>& path) {
    if (path.size() < 2) return false;
    const std::string& top = path[0];
    const std::string& key = path[1];
    if (top == playerData || top == playerQuestData || top == deviceToken) return key == who.userId;
    if (top == activities) return OwnsActivityKey(who.userId, key);
    return false;
}

Status Refused(const char* what, const std::vector<std::string>& path) {
    return Status::Fail(std::string("permission denied: ") + what + " " + JoinPath(path, path.size()));
}

// A number field of a record, with a new record's value when it is missing.
std::optional<double> NumberOr(const Json& record, const char* key, double otherwise) {
    const auto found = record.find(key);
    if (found == record.end()) return otherwise;
    if (!found->is_number()) return std::nullopt;
    return found->get<double>();
}

// The records' int fields: a changed value must still read as one.
bool IsWholeInt32(double value) {
    return std::trunc(value) == value && value >= -2147483648.0 && value <= 2147483647.0;
}

// Takes every building's brokenness out of a record, in slot order.
std::vector<double> TakeBrokenness(Json& record, bool& wellFormed) {
    std::vector<double> values;
    auto areas = record.find("areas");
    if (areas == record.end() || !areas->is_array()) return values;
    for (Json& area : *areas) {
        if (!area.is_object()) continue;
        auto buildings = area.find("buildings");
        if (buildings == area.end() || !buildings->is_array()) continue;
        for (Json& building : *buildings) {
            if (!building.is_object()) continue;
            const auto found = building.find("brokenness");
            if (found == building.end()) {
                values.push_back(0);
                continue;
            }
            if (!found->is_number()) wellFormed = false;
            values.push_back(found->is_number() ? found->get<double>() : 0);
            building.erase("brokenness");
        }
    }
    return values;
}

// Equal as the database means it: key order carries no meaning, 3 and 3.0 are one number.
bool SameValue(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (const auto& [key, value] : a.items()) {
            const auto other = b.find(key);
            if (other == b.end() || !SameValue(value, *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (!SameValue(a[i], b[i])) return false;
        }
        return true;
    }
    return a == b;
}

const char* const publicFields[] = {"areas", "coin", "playerName", "playerId", "areaLevel", "shield", "PPURL"};

}  // namespace

bool AccessRules::IsFriend(const std::string& userId, const std::string& otherId) {
    Result<std::optional<Json>> own = tree.Get({playerData, userId, "friends"});
    if (!own.Ok() || !own.value || !own.value->is_array()) return false;
    for (const Json& element : *own.value) {
        if (!element.is_object()) continue;
        const auto id = element.find("playerId");
        if (id != element.end() && id->is_string() && id->get_ref<const std::string&>() == otherId) return true;
    }
    return false;
}

Result<ReadView> AccessRules::CanRead(const Identity& who, const std::vector<std::string>& path) {
    using R = Result<ReadView>;
    if (who.admin) return R::Of(ReadView::Whole);
    const std::string& top = path[0];
    if (top == version) return R::Of(ReadView::Whole);
    if (!who.SignedIn()) return R::Fail(Refused("sign in to read", path).error);
    if (top == questConstants) return R::Of(ReadView::Whole);
    if (top == playerQuestData && who.reviewer) return R::Of(ReadView::Whole);
    if (OwnRecord(who, path)) return R::Of(ReadView::Whole);
    if (top == playerData && path.size() >= 2 && IsFriend(who.userId, path[1])) {
        if (path.size() == 2) return R::Of(ReadView::Public);
        if (IsPublicField(path[2])) return R::Of(ReadView::Whole);
        return R::Fail(Refused("only its player reads", path).error);
    }
    return R::Fail(Refused("no read access to", path).error);
}

Status AccessRules::CanWrite(const Identity& who, const std::vector<std::string>& path,
                             const std::optional<Json>& after) {
    if (who.admin) return Status::Success();
    if (!who.SignedIn()) return Refused("sign in to write", path);
    const std::string& top = path[0];
    if (top == questConstants || top == version) return Refused("only the admin writes", path);
    if (top == playerQuestData && who.reviewer && path.size() >= 2) return Status::Success();
    if (OwnRecord(who, path)) return Status::Success();
    if (top == playerData && path.size() >= 2 && IsFriend(who.userId, path[1])) {
        if (path.size() > 2 && !IsPublicField(path[2])) return Refused("a raid cannot change", path);
        Result<std::optional<Json>> before = tree.Get({playerData, path[1]});
        if (!before.Ok()) return Status::Fail(before.error);
        if (!before.value || !after) return Refused("a raid cannot make or remove", path);
        if (Status raid = RaidChangeOnly(*before.value, *after); !raid.Ok()) {
            return Status::Fail("permission denied: " + raid.error + " in a friend's record " +
                                JoinPath(path, path.size()));
        }
        return Status::Success();
    }
    return Refused("no write access to", path);
}

Status AccessRules::CanQuery(const Identity& who, const std::vector<std::string>& path, const std::string& field) {
    if (who.admin) return Status::Success();
    // The friend search: keys only, by name, so nobody reads every player's record.
    if (who.SignedIn() && path.size() == 1 && path[0] == playerData && field == "playerName") {
        return Status::Success();
    }
    return Refused("no query access to", path);
}

bool AccessRules::IsPublicField(const std::string& key) {
    return std::find(std::begin(publicFields), std::end(publicFields), key) != std::end(publicFields);
}

Json AccessRules::PublicView(const Json& record) {
    if (!record.is_object()) return record;
    Json view = Json::object();
    for (const auto& [key, value] : record.items()) {
        if (IsPublicField(key)) view[key] = value;
    }
    return view;
}

Json AccessRules::WithPublicFieldsOf(const Json& stored, const Json& written) {
    Json merged = stored.is_object() ? stored : Json::object();
    for (const char* key : publicFields) {
        const auto found = written.is_object() ? written.find(key) : written.end();
        if (written.is_object() && found != written.end()) merged[key] = *found;
        else merged.erase(key);
    }
    return merged;
}

Status AccessRules::RaidChangeOnly(const Json& beforeRecord, const Json& afterRecord) {
    if (!beforeRecord.is_object() || !afterRecord.is_object()) return Status::Fail("records must be objects");
    Json before = PublicView(beforeRecord);
    Json after = PublicView(afterRecord);
    const auto oldCoin = NumberOr(before, "coin", 0);
    const auto newCoin = NumberOr(after, "coin", 0);
    if (!oldCoin || !newCoin) return Status::Fail("coin is not a number");
    if (*newCoin > *oldCoin) return Status::Fail("coin may only go down");
    if (*newCoin < 0) return Status::Fail("coin may not go below 0");

    const auto oldShield = NumberOr(before, "shield", 0);
    const auto newShield = NumberOr(after, "shield", 0);
    if (!oldShield || !newShield) return Status::Fail("shield is not a number");
    if (*newShield != *oldShield) {
        if (!IsWholeInt32(*newShield)) return Status::Fail("shield must stay a whole number");
        if (*newShield > *oldShield) return Status::Fail("shield may only go down");
        if (*newShield < 0) return Status::Fail("shield may not go below 0");
        if (*oldShield - *newShield > 1) return Status::Fail("a raid hit uses at most one shield");
    }

    bool wellFormed = true;
    const std::vector<double> oldBroken = TakeBrokenness(before, wellFormed);
    const std::vector<double> newBroken = TakeBrokenness(after, wellFormed);
    if (!wellFormed) return Status::Fail("brokenness is not a number");
    for (Json* rest : {&before, &after}) {
        rest->erase("coin");
        rest->erase("shield");
    }
    if (!SameValue(before, after) || oldBroken.size() != newBroken.size()) {
        return Status::Fail("only coin, shield and brokenness may change");
    }
    double raised = 0;
    for (size_t i = 0; i < oldBroken.size(); ++i) {
        if (newBroken[i] == oldBroken[i]) continue;
        if (!IsWholeInt32(newBroken[i])) return Status::Fail("brokenness must stay a whole number");
        if (newBroken[i] < oldBroken[i]) return Status::Fail("brokenness may only go up");
        raised += newBroken[i] - oldBroken[i];
    }
    if (raised > 1) return Status::Fail("a raid hit raises one building's brokenness by one");
    return Status::Success();
}

}  // namespace Core
