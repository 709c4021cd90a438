#pragma once
// Internal: what a player who was added as a friend is told. The adder writes only their own
// record, so the core puts the message in the added player's inbox itself, as it does for a
// raid's victim.
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/JsonText.h"
#include "core/JsonValue.h"
#include "core/TreeValue.h"

namespace Core {

// The ids on `after`'s friends list that `before`'s did not hold, in list order, each once;
// never `ownId`.
std::vector<std::string> FriendsAdded(const Json& before, const Json& after, const std::string& ownId);

// Where the friends list lay in the text each player last wrote of their own record, so that
// their next write, finding that text still stored, need not look again. Asked with the text
// stored now: a row changed since (by another writer, or rolled back) is only a miss.
class FriendListsSeen {
public:
    // The list's place in `text`, when that is the text last noted for `key`.
    std::optional<MemberText> In(const std::string& key, const std::string& text) const;
    void Note(const std::string& key, const SharedText& text, const MemberText& found);

private:
    struct Seen {
        SharedText text;
        std::optional<std::pair<size_t, size_t>> list;  // where the list lies in it, and its length
    };
    std::unordered_map<std::string, Seen> seen;
    size_t bytes = 0;  // of the texts held
};

// The friends list of a player's record before their write of it, read from the record's
// text (compact, as the tree stores it): only the list is parsed, and only when the write's
// own list differs from it.
class FriendsBefore {
public:
    // None: there is no record. The text is parsed whole only when the scan cannot read it;
    // `key` names the record in the error when it is damaged.
    static Result<FriendsBefore> Of(std::optional<std::string> recordText, const std::string& key,
                                    const FriendListsSeen* seen = nullptr);

    // FriendsAdded from this record to the one the write of `value` at `path` (the record or
    // a path into it) leaves. `found`: the list's place in the value's text, when its writer
    // looked already. The error names the record when its list is damaged.
    Result<std::vector<std::string>> AddedBy(const std::vector<std::string>& path, const TreeValue& value,
                                             const std::string& ownId, const MemberText* found = nullptr) const;

    // The record's text as read (none: no record).
    const std::optional<std::string>& RecordText() const { return text; }

private:
    Result<std::optional<Json>> List() const;

    std::string key;
    std::optional<std::string> text;
    bool scanned = false;  // the list's place in `text` is known
    size_t listAt = 0;
    std::optional<size_t> listSize;  // none: the record has no list
    std::optional<Json> parsedList;  // when the text had to be parsed whole
};

// "<name> added you as a friend"
std::string FriendNoticeText(const std::string& adderName);

}  // namespace Core
