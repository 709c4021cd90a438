#pragma once
// Internal: who may read and write which part of the tree.
//  - a player reads and writes their own PlayerData, PlayerQuestData, PlayerDeviceToken and
//    Activities marks (keys that are their id followed by digits);
//  - reads the PlayerData of the players on their own friends list;
//  - writes a friend's PlayerData only as a raid does: coin and shield not higher (and not
//    below 0), each building's brokenness not lower, nothing else changed;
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

class AccessRules {
public:
    explicit AccessRules(JsonTree& tree) : tree(tree) {}

    Status CanRead(const Identity& who, const std::vector<std::string>& path);
    // `after` is the whole record at path[0]/path[1] as the write would leave it.
    Status CanWrite(const Identity& who, const std::vector<std::string>& path, const std::optional<Json>& after);
    Status CanQuery(const Identity& who, const std::vector<std::string>& path, const std::string& field);

    // The raid rule on its own: `after` differs from `before` only by lower coin and shield
    // and higher brokenness.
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
