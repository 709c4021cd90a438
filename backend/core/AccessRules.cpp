/*
 * Decides for one identity and one tree path whether a read, write or query goes through, and
 * refuses whatever no rule grants. Rules that need only the identity and the path are tried first;
 * the friend rules follow, because they must read the asker's friends list from the tree. A write
 * to another player's record passes through ChangeOnly, which fetches the stored record and hands
 * it, with the record as it would become, to a pure comparison: RaidHitOnly or AnswerChangeOnly.
 * The tree is only read here; accepted changes are stored elsewhere.
 */
#include "core/AccessRules.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "core/DbPath.h"

namespace Core {
namespace {

const std::string playerData = "PlayerData";
const std::string playerQuestData = "PlayerQuestData";
const std::string deviceToken = "PlayerDeviceToken";
const std::string activities = "Activities";
const std::string questConstants = "QuestConstants";
const std::string version = "Version";

// The key must be longer than the id and hold nothing but digits after it: for the id abc, the key
// abc2024 passes, while abc, abc_1 and abd1 do not. Testing the size first also keeps the iterator
// below inside the key.
bool OwnsActivityKey(const std::string& userId, const std::string& key) {
    if (key.size() <= userId.size() || key.compare(0, userId.size(), userId) != 0) return false;
    return std::all_of(key.begin() + static_cast<std::ptrdiff_t>(userId.size()), key.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Needs both a table and a record key, so a path that names only a table is nobody's own. Deeper
// segments are not looked at: owning a record covers each field below it.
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
    // A field that is present but no number, null included, gives nullopt and not the default, so
    // callers can refuse the record instead of reckoning with a made-up value.
    if (!found->is_number()) return std::nullopt;
    return found->get<double>();
}

// The records' int fields: a changed value must still read as one.
bool IsWholeInt32(double value) {
    // A fraction such as 2.5 fails the first test, and so does NaN, which equals nothing. The
    // bounds keep the later cast to int32_t in RaidHitOnly defined.
    return std::trunc(value) == value && value >= -2147483648.0 && value <= 2147483647.0;
}

// One building's brokenness and where it stands: area index, slot index.
struct SlotBrokenness {
    size_t area = 0;
    size_t pos = 0;
    double brokenness = 0;
};

// Takes every building's brokenness out of a record, in slot order.
std::vector<SlotBrokenness> TakeBrokenness(Json& record, bool& wellFormed) {
    // Erases while it collects, so that the remainders of two records can be compared without
    // brokenness getting in the way. Areas and buildings of another shape are skipped and stay in
    // the record, where that comparison still covers them.
    std::vector<SlotBrokenness> values;
    auto areas = record.find("areas");
    if (areas == record.end() || !areas->is_array()) return values;
    for (size_t a = 0; a < areas->size(); ++a) {
        Json& area = (*areas)[a];
        if (!area.is_object()) continue;
        auto buildings = area.find("buildings");
        if (buildings == area.end() || !buildings->is_array()) continue;
        for (size_t p = 0; p < buildings->size(); ++p) {
            Json& building = (*buildings)[p];
            if (!building.is_object()) continue;
            const auto found = building.find("brokenness");
            if (found == building.end()) {
                // A building without the field counts as 0, so a first hit that writes brokenness
                // 1 is seen as a step from 0 to 1.
                values.push_back({a, p, 0});
                continue;
            }
            // The flag is only ever cleared here, so one variable gathers the outcome for both
            // records. The 0 pushed next is a filler: RaidHitOnly fails on the flag before it
            // compares values.
            if (!found->is_number()) wellFormed = false;
            values.push_back({a, p, found->is_number() ? found->get<double>() : 0});
            building.erase("brokenness");
        }
    }
    return values;
}

// Casting a double beyond the range of int64_t is undefined, hence the clamp; 9e15 lies below
// 2^53, so whole numbers up to it are exact.
std::string WholeText(double value) { return std::to_string(static_cast<int64_t>(std::clamp(value, -9e15, 9e15))); }

// Equal as the database means it: key order carries no meaning, 3 and 3.0 are one number.
bool SameValue(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        // Keys are unique within an object, so with equal sizes it is enough to find each key of a
        // in b; no second pass from b is needed.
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

// The one list behind IsPublicField, PublicView and WithPublicFieldsOf. A name added here becomes
// readable by friends, is compared by RaidHitOnly and is taken from the raider's write on merging,
// all at once.
const char* const publicFields[] = {"areas", "coin", "playerName", "playerId", "areaLevel", "shield", "PPURL"};

}  // namespace

// Judges the outcome and not the path: whatever depth is written, the stored record is fetched at
// the first two segments, so path needs at least two. No stored record means the write would make
// one, and no after means it would remove one; both are refused before the rule runs, so a rule
// can count on two values.
Status AccessRules::ChangeOnly(const std::vector<std::string>& path, const std::optional<Json>& after,
                               const std::function<Status(const Json&, const Json&)>& rule, const char* makeOrRemove,
                               const char* where) {
    Result<std::optional<Json>> before = tree.Get({path[0], path[1]});
    if (!before.Ok()) return Status::Fail(before.error);
    if (!before.value || !after) return Refused(makeOrRemove, path);
    if (Status change = rule(*before.value, *after); !change.Ok()) {
        return Status::Fail("permission denied: " + change.error + where + JoinPath(path, path.size()));
    }
    return Status::Success();
}

// Reads the asker's own list, so the relation runs one way: if A lists B, A gains access to B's
// record, but B gains none to A's by that. A failed read, a missing list or a value that is no
// array counts as not being friends.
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

// The first rule that matches decides. The path must not be empty, since its first segment is read
// for everyone but the admin.
Result<ReadView> AccessRules::CanRead(const Identity& who, const std::vector<std::string>& path) {
    using R = Result<ReadView>;
    if (who.admin) return R::Of(ReadView::Whole);
    const std::string& top = path[0];
    // Stands before the sign-in test, so a client without an account can read it.
    if (top == version) return R::Of(ReadView::Whole);
    if (!who.SignedIn()) return R::Fail(Refused("sign in to read", path).error);
    if (top == questConstants) return R::Of(ReadView::Whole);
    if (top == playerQuestData && who.reviewer) return R::Of(ReadView::Whole);
    // Reviewers address the players they answer by name; nothing else of the record.
    if (top == playerData && who.reviewer && path.size() == 3 && path[2] == "playerName") return R::Of(ReadView::Whole);
    if (OwnRecord(who, path)) return R::Of(ReadView::Whole);
    if (top == playerData && path.size() >= 2 && IsFriend(who.userId, path[1])) {
        // Only the whole record needs the filtered view. Below it the field name settles the
        // matter: a path into areas is readable in full because areas is public, and one into
        // friends is refused.
        if (path.size() == 2) return R::Of(ReadView::Public);
        if (IsPublicField(path[2])) return R::Of(ReadView::Whole);
        return R::Fail(Refused("only its player reads", path).error);
    }
    return R::Fail(Refused("no read access to", path).error);
}

// The friends list is named even when the other player is not on it at present, because a later
// write to that list can grant the read as well as withdraw it.
std::optional<std::vector<std::string>> AccessRules::ReadRightDependsOn(const Identity& who,
                                                                        const std::vector<std::string>& path) {
    // As CanRead decides: everything before the friend rule looks at the identity only.
    if (who.admin || path.empty() || path[0] == version || !who.SignedIn()) return std::nullopt;
    const std::string& top = path[0];
    if (top == questConstants || (top == playerQuestData && who.reviewer) || OwnRecord(who, path)) return std::nullopt;
    if (top == playerData && who.reviewer && path.size() == 3 && path[2] == "playerName") return std::nullopt;
    if (top == playerData && path.size() >= 2) return std::vector<std::string>{playerData, who.userId, "friends"};
    // What is left is refused by CanRead whatever the tree holds, so there is no value to watch.
    return std::nullopt;
}

// The identity and the path alone settle the admin's and the owner's writes; after is weighed only
// when the record belongs to someone else. The path must not be empty.
Status AccessRules::CanWrite(const Identity& who, const std::vector<std::string>& path,
                             const std::optional<Json>& after) {
    if (who.admin) return Status::Success();
    if (!who.SignedIn()) return Refused("sign in to write", path);
    const std::string& top = path[0];
    if (top == questConstants || top == version) return Refused("only the admin writes", path);
    if (OwnRecord(who, path)) return Status::Success();
    // A reviewer's own quest record was accepted just above, so this limit applies to answers in
    // other players' records.
    if (top == playerQuestData && who.reviewer && path.size() >= 2) {
        return ChangeOnly(path, after, AnswerChangeOnly, "a reviewer answers and cannot make or remove",
                          " in a player's quest record ");
    }
    if (top == playerData && path.size() >= 2 && IsFriend(who.userId, path[1])) {
        // This looks only at the field the path names. A path of two segments replaces the whole
        // record and rests on oneHit, which judges the public view and leaves private fields
        // unjudged; WithPublicFieldsOf is what keeps the stored ones.
        if (path.size() > 2 && !IsPublicField(path[2])) return Refused("a raid cannot change", path);
        const auto oneHit = [this](const Json& before, const Json& written) {
            return RaidHitOnly(before, written, prices);
        };
        if (Status hit = ChangeOnly(path, after, oneHit, "a raid cannot make or remove", " in a friend's record ");
            !hit.Ok()) {
            return hit;
        }
        // Asked last, so a malformed hit is reported as such even when no charge is left. The
        // charge is only tested here, not taken, and a fraction such as 0.5 does not count as one.
        Result<double> charges = ChargesOf(who.userId);
        if (!charges.Ok()) return Status::Fail("permission denied: " + charges.error);
        if (charges.value < 1) return Refused("a raid hit costs an attack charge, and there is none left for", path);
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

// Public fields that the record lacks are not filled in. A write that drops areaLevel therefore
// leaves two differing views, and RaidHitOnly refuses it.
Json AccessRules::PublicView(const Json& record) {
    if (!record.is_object()) return record;
    Json view = Json::object();
    for (const auto& [key, value] : record.items()) {
        if (IsPublicField(key)) view[key] = value;
    }
    return view;
}

// Starts from the stored record so that its private fields survive: stored coin 50 with friends F
// and written coin 40 with friends G give coin 40 with friends F. A written value that is no
// object has no fields, so the public ones are all removed.
Json AccessRules::WithPublicFieldsOf(const Json& stored, const Json& written) {
    Json merged = stored.is_object() ? stored : Json::object();
    for (const char* key : publicFields) {
        const auto found = written.is_object() ? written.find(key) : written.end();
        if (written.is_object() && found != written.end())
            merged[key] = *found;
        else
            merged.erase(key);
    }
    return merged;
}

Result<double> AccessRules::ChargesOf(const std::string& userId) {
    using R = Result<double>;
    Result<std::optional<Json>> record = tree.Get({playerData, userId});
    if (!record.Ok()) return R::Fail(record.error);
    // Has to come before NumberOr, whose default of 1 would otherwise grant a charge to an id that
    // has no record.
    if (!record.value || !record.value->is_object()) return R::Fail("a raider needs a record of their own");
    const std::optional<double> charges = NumberOr(*record.value, "charge", 1);
    if (!charges) return R::Fail("the raider's charge is not a number");
    return R::Of(*charges);
}

// Works by subtraction: coin, shield and brokenness are read and taken out of both views, the
// remainders must be equal, and the values taken out are then checked against the single change a
// hit may make. Without a shield, coin 100 and a building going from 1 to 2 at a price of 30 must
// leave coin 70.
Status AccessRules::RaidHitOnly(const Json& beforeRecord, const Json& afterRecord, const RaidPrices& prices) {
    if (!beforeRecord.is_object() || !afterRecord.is_object()) return Status::Fail("records must be objects");
    Json before = PublicView(beforeRecord);
    Json after = PublicView(afterRecord);
    const auto oldCoin = NumberOr(before, "coin", 0);
    const auto newCoin = NumberOr(after, "coin", 0);
    if (!oldCoin || !newCoin) return Status::Fail("coin is not a number");
    const auto oldShield = NumberOr(before, "shield", 0);
    const auto newShield = NumberOr(after, "shield", 0);
    if (!oldShield || !newShield) return Status::Fail("shield is not a number");

    bool wellFormed = true;
    const std::vector<SlotBrokenness> oldBroken = TakeBrokenness(before, wellFormed);
    const std::vector<SlotBrokenness> newBroken = TakeBrokenness(after, wellFormed);
    if (!wellFormed) return Status::Fail("brokenness is not a number");
    for (Json* rest : {&before, &after}) {
        rest->erase("coin");
        rest->erase("shield");
    }
    // Equal remainders mean equal layouts, so an index names the same building in both lists;
    // equal sizes keep the loop below inside both.
    if (!SameValue(before, after) || oldBroken.size() != newBroken.size()) {
        return Status::Fail("only coin, shield and brokenness may change");
    }
    std::vector<size_t> damaged;
    for (size_t i = 0; i < oldBroken.size(); ++i) {
        if (newBroken[i].brokenness != oldBroken[i].brokenness) damaged.push_back(i);
    }

    // The game's own test of a shield: its records hold shields as whole numbers.
    if (*oldShield >= 1) {
        // With shield 2 and coin 300, the only accepted outcome is shield 1, coin 300 and no
        // change in brokenness.
        if (!damaged.empty()) return Status::Fail("a shield takes the hit: no building may be damaged");
        if (*newCoin != *oldCoin) return Status::Fail("a shield takes the hit: no coins may be taken");
        if (*newShield != *oldShield - 1) return Status::Fail("a raid hit on a shielded friend uses one shield");
        // Leaves before the prices are consulted, so a hit on a shield is accepted even when there
        // is no building configuration.
        return Status::Success();
    }
    if (*newShield != *oldShield) return Status::Fail("a friend without a shield has none to use");
    // None is refused as well as two, so a write that changes nothing does not pass for a hit.
    if (damaged.size() != 1) return Status::Fail("a raid hit damages exactly one building");
    const SlotBrokenness& was = oldBroken[damaged[0]];
    const double now = newBroken[damaged[0]].brokenness;
    // A step from 1.5 to 2.5 is also one, but the whole-number test refuses it.
    if (now != was.brokenness + 1 || !IsWholeInt32(now)) {
        return Status::Fail("a raid hit raises one building's brokenness by one");
    }
    if (!prices.error.empty()) return Status::Fail("a raid hit cannot be priced (" + prices.error + ")");
    // Indexes beyond INT32_MAX cannot be passed on as int32_t; such a slot counts as unpriced and
    // costs 0 coins.
    const bool placed = was.area <= INT32_MAX && was.pos <= INT32_MAX;
    const int32_t coins = placed ? Common::RaidHitCoins(prices.rows, static_cast<int32_t>(was.area),
                                                        static_cast<int32_t>(was.pos), static_cast<int32_t>(now))
                                       .value_or(0)
                                 : 0;
    // Coin 100.5 less 30 is 70.5 and becomes 70; coin 20 less 30 is -10 and becomes 0.
    const double expected = std::max(0.0, std::trunc(*oldCoin - coins));
    if (*newCoin != expected) {
        return Status::Fail("a raid hit on that building takes " + std::to_string(coins) +
                            " coins, which leaves the friend " + WholeText(expected));
    }
    return Status::Success();
}

// Peels the records in layers: each meal out of the record, the two lists out of the meal, the
// pending mark out of each submission. What remains at each layer must be equal, so a change to a
// field not named here blocks the write. A well-formed record written back unchanged passes.
Status AccessRules::AnswerChangeOnly(const Json& before, const Json& after) {
    if (!before.is_object() || !after.is_object()) return Status::Fail("records must be objects");
    // Compared as unordered values: key order carries no meaning in the database.
    const auto plain = [](const Json& value) { return nlohmann::json::parse(value.dump()); };
    // The default nlohmann::json keeps its keys sorted, so after the round trip through text a
    // plain comparison no longer sees their order.
    nlohmann::json oldRest = plain(before);
    nlohmann::json newRest = plain(after);
    for (const char* meal : {"breakfast", "lunch", "dinner"}) {
        // A missing meal reads as an empty object, so a meal absent from the stored record can
        // gain replies, but not submissions.
        nlohmann::json oldMeal = oldRest.contains(meal) ? oldRest[meal] : nlohmann::json::object();
        nlohmann::json newMeal = newRest.contains(meal) ? newRest[meal] : nlohmann::json::object();
        oldRest.erase(meal);
        newRest.erase(meal);
        if (!oldMeal.is_object() || !newMeal.is_object()) return Status::Fail("a meal is not an object");
        // Lists the database dropped for being empty read as empty.
        const auto list = [](nlohmann::json& object, const char* key) {
            // The helper also erases the list from its meal. It must have run for both lists
            // before the meals are compared, or each added reply would count as a forbidden
            // change.
            nlohmann::json value = object.contains(key) ? object[key] : nlohmann::json::array();
            object.erase(key);
            return value;
        };
        nlohmann::json oldSubmissions = list(oldMeal, "allSubmissions");
        nlohmann::json newSubmissions = list(newMeal, "allSubmissions");
        nlohmann::json oldReplies = list(oldMeal, "unseenReplies");
        nlohmann::json newReplies = list(newMeal, "unseenReplies");
        if (oldMeal != newMeal) return Status::Fail("only submissions' pending marks and replies may change");
        if (!oldSubmissions.is_array() || !newSubmissions.is_array() ||
            oldSubmissions.size() != newSubmissions.size()) {
            return Status::Fail("submissions may not be added or removed");
        }
        for (size_t i = 0; i < oldSubmissions.size(); ++i) {
            nlohmann::json oldOne = oldSubmissions[i];
            nlohmann::json newOne = newSubmissions[i];
            if (!oldOne.is_object() || !newOne.is_object()) return Status::Fail("a submission is not an object");
            // A mark that is missing or no boolean counts as not pending, so an answer may either
            // drop the mark or set it to false.
            const auto pending = [](const nlohmann::json& submission) {
                const auto found = submission.find("pending");
                return found != submission.end() && found->is_boolean() && found->get<bool>();
            };
            const bool wasPending = pending(oldOne);
            const bool isPending = pending(newOne);
            if (isPending && !wasPending) return Status::Fail("an answered submission may not be made pending again");
            oldOne.erase("pending");
            newOne.erase("pending");
            if (oldOne != newOne) return Status::Fail("a submission may not change beyond its pending mark");
        }
        // The size test has to precede the loop, which indexes the new list by the length of the
        // old one.
        if (!oldReplies.is_array() || !newReplies.is_array() || newReplies.size() < oldReplies.size()) {
            return Status::Fail("replies may only be added");
        }
        for (size_t i = 0; i < oldReplies.size(); ++i) {
            // Replies keep their positions: a list of r1 may become r1, r2 but not r2, r1.
            if (oldReplies[i] != newReplies[i])
                return Status::Fail("replies may only be added after the existing ones");
        }
        for (size_t i = oldReplies.size(); i < newReplies.size(); ++i) {
            if (!newReplies[i].is_object()) return Status::Fail("a reply is not an object");
        }
    }
    if (oldRest != newRest) return Status::Fail("only submissions' pending marks and replies may change");
    return Status::Success();
}

}  // namespace Core
