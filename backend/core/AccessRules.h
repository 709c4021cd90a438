#pragma once
// Internal: who may read and write which part of the tree.
//  - a player reads and writes their own PlayerData, PlayerQuestData, PlayerDeviceToken and
//    Activities marks (keys that are their id followed by digits);
//  - reads the public part of the PlayerData of the players on their own friends list (see
//    PublicView: what the game shows and raids, never the friend's own friends or menu);
//  - writes a friend's PlayerData only as a raid hit does, judged on the public part:
//    coin not higher and not below 0, shield a whole number lowered by at most one, one
//    building's brokenness raised by at most one (a whole number), nothing else changed;
//    the fields outside the public part are kept from the stored record, but for the one
//    revenge entry and inbox message the core itself adds for the hit (RaidNotice.h);
//  - everyone signed in reads QuestConstants; anyone reads Version;
//  - reviewers read every PlayerQuestData and answer in it: a reviewer's write to another
//    player's quest record may only clear `pending` on submissions and add replies;
//  - the admin reads and writes everything; nobody else writes QuestConstants or Version.
// Anything not listed is refused.
#include <optional>
#include <string>
#include <vector>

#include "core/Identity.h"
#include "core/JsonTree.h"

namespace Core {

// How much of the value at a readable path the reader sees.
enum class ReadView { Whole, Public };

class AccessRules {
public:
    explicit AccessRules(JsonTree& tree) : tree(tree) {}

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

    // The raid rule on its own, on the public parts of the two records.
    static Status RaidChangeOnly(const Json& before, const Json& after);
    // The answer rule on its own: `after` differs from the quest record `before` only by
    // submissions no longer pending and replies added after the meal's existing ones.
    static Status AnswerChangeOnly(const Json& before, const Json& after);

private:
    bool IsFriend(const std::string& userId, const std::string& otherId);
    // A write to someone else's record at path[0]/path[1] that `rule` judges by its outcome.
    Status ChangeOnly(const std::vector<std::string>& path, const std::optional<Json>& after,
                      Status (*rule)(const Json&, const Json&), const char* makeOrRemove, const char* where);

    JsonTree& tree;
};

}  // namespace Core
