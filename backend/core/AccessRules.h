#pragma once
// Internal: who may read and write which part of the tree.
//  - a player reads and writes their own PlayerData, PlayerQuestData, PlayerDeviceToken and
//    Activities marks (keys that are their id followed by digits);
//  - reads the public part of the PlayerData of the players on their own friends list (see
//    PublicView: what the game shows and raids, never the friend's own friends or menu);
//  - writes a friend's PlayerData only as exactly one raid hit on the stored record, judged
//    on the public part (RaidHitOnly), and only while holding an attack charge, which the
//    core takes from the raider's record in the same transaction; the fields outside the
//    public part are kept from the stored record, but for the one revenge entry and inbox
//    message the core itself adds for the hit (RaidNotice.h);
//  - everyone signed in reads QuestConstants; anyone reads Version;
//  - reviewers read every PlayerQuestData and answer in it: a reviewer's write to another
//    player's quest record may only clear `pending` on submissions and add replies;
//  - the admin reads and writes everything; nobody else writes QuestConstants or Version.
// Anything not listed is refused.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/BuildingConfig.h"
#include "core/Identity.h"
#include "core/JsonTree.h"

namespace Core {

// How much of the value at a readable path the reader sees.
enum class ReadView { Whole, Public };

// The building configuration the game packages, which prices a raid hit; `error` says why
// there is none (then no hit that damages a building is accepted).
struct RaidPrices {
    std::vector<Common::BuildingRow> rows;
    std::string error;
};

class AccessRules {
public:
    AccessRules(JsonTree& tree, RaidPrices prices) : tree(tree), prices(std::move(prices)) {}

    Result<ReadView> CanRead(const Identity& who, const std::vector<std::string>& path);
    // The path of the stored value that CanRead's answer for this reader and path hangs on
    // (the reader's friends list, for another player's record); none when no write can
    // change the answer. Kept beside CanRead: a new rule that reads the tree names its data here.
    static std::optional<std::vector<std::string>> ReadRightDependsOn(const Identity& who,
                                                                      const std::vector<std::string>& path);
    // `after` is the whole record at path[0]/path[1] as the write would leave it.
    Status CanWrite(const Identity& who, const std::vector<std::string>& path, const std::optional<Json>& after);
    Status CanQuery(const Identity& who, const std::vector<std::string>& path, const std::string& field);

    // A player's record as players other than its owner see it: name, id, picture, the
    // village (areas, areaLevel), coins and shields. A value that is no object stays whole.
    static Json PublicView(const Json& record);
    static bool IsPublicField(const std::string& key);
    // `stored` with its public fields replaced by those of `written` (removed where
    // `written` has none), the rest untouched: what a friend's accepted raid stores.
    static Json WithPublicFieldsOf(const Json& stored, const Json& written);

    // The raid rule on its own, on the public parts of the two records: `after` is `before`
    // with one hit, as the game makes it. While the friend has a shield (1 or more) the hit
    // uses one and changes nothing else. Without one it raises one building's brokenness by
    // one and takes the coins its configuration row prices (Common::RaidHitCoins at the new
    // brokenness; none for a slot without rows): the friend's coins, less those, the
    // fraction dropped, and not below 0.
    static Status RaidHitOnly(const Json& before, const Json& after, const RaidPrices& prices);
    // The attack charges of a raider's stored record (a record without the field holds
    // one, as the game reads it); an error when there is no record or no number.
    Result<double> ChargesOf(const std::string& userId);
    // The answer rule on its own: `after` differs from the quest record `before` only by
    // submissions no longer pending and replies added after the meal's existing ones.
    static Status AnswerChangeOnly(const Json& before, const Json& after);

private:
    bool IsFriend(const std::string& userId, const std::string& otherId);
    // A write to someone else's record at path[0]/path[1] that `rule` judges by its outcome.
    Status ChangeOnly(const std::vector<std::string>& path, const std::optional<Json>& after,
                      const std::function<Status(const Json&, const Json&)>& rule, const char* makeOrRemove,
                      const char* where);

    JsonTree& tree;
    RaidPrices prices;
};

}  // namespace Core
