/*
 * Finds out which friends a write adds to a player's record, by comparing the list before the
 * write with the one it leaves. FriendsBefore::Of locates the old list in the stored text, through
 * a remembered place, a scan or a full parse, and AddedBy then works out the new list from the
 * write's path and value. FriendListsSeen keeps the remembered places as offsets beside the text
 * they belong to, so a place counts only for identical text.
 */
#include "core/FriendNotice.h"

#include <algorithm>

namespace Core {
namespace {

// Malformed data is passed over, not reported: a record without a friends array gives no ids, and
// an entry without a non-empty string playerId is skipped.
std::vector<std::string> FriendIds(const Json& record) {
    std::vector<std::string> ids;
    const auto friends = record.is_object() ? record.find("friends") : record.end();
    if (!record.is_object() || friends == record.end() || !friends->is_array()) return ids;
    for (const Json& each : *friends) {
        const auto id = each.is_object() ? each.find("playerId") : each.end();
        if (each.is_object() && id != each.end() && id->is_string() && !id->get_ref<const std::string&>().empty())
            ids.push_back(id->get<std::string>());
    }
    return ids;
}

}  // namespace

std::vector<std::string> FriendsAdded(const Json& before, const Json& after, const std::string& ownId) {
    const std::vector<std::string> known = FriendIds(before);
    std::vector<std::string> added;
    for (std::string& id : FriendIds(after)) {
        // With known [a] and ids [a, b, b, own], only one b is added.
        if (id == ownId || std::find(known.begin(), known.end(), id) != known.end() ||
            std::find(added.begin(), added.end(), id) != added.end())
            continue;
        added.push_back(std::move(id));
    }
    return added;
}

namespace {

Json WithList(std::optional<Json> list) {
    Json record = Json::object();
    if (list) record["friends"] = std::move(*list);
    return record;
}

Result<std::optional<Json>> ParsedList(std::string_view text, const std::string& key) {
    using R = Result<std::optional<Json>>;
    // The false turns exceptions off, so damaged text comes back as a discarded value.
    Json list = Json::parse(text, nullptr, false);
    if (list.is_discarded()) return R::Fail("stored value at " + key + " is damaged (not JSON)");
    return R::Of(std::move(list));
}

}  // namespace

std::optional<MemberText> FriendListsSeen::In(const std::string& key, const std::string& text) const {
    const auto found = seen.find(key);
    if (found == seen.end() || *found->second.text != text) return std::nullopt;
    MemberText member{true, std::nullopt};
    // The view points into the caller's `text`, not the held copy, so it lasts as long as the
    // caller's string.
    if (const auto& list = found->second.list) member.value = std::string_view(text).substr(list->first, list->second);
    return member;
}

void FriendListsSeen::Note(const std::string& key, const SharedText& text, const MemberText& found) {
    // Players who wrote long ago make room, all at once.
    constexpr size_t most = 4096;
    constexpr size_t mostBytes = 16 * 1024 * 1024;
    // A text that is not kept also removes the key's older entry below.
    const bool keep = text && found.sure && text->size() <= mostBytes;
    auto entry = seen.find(key);
    if (entry != seen.end()) {
        // The old text leaves the count before the new one is weighed, so a replaced text is not
        // counted twice.
        bytes -= entry->second.text->size();
        if (!keep) {
            seen.erase(entry);
            return;
        }
    }
    if (!keep) return;
    // With 10 MiB held for other players, a new 7 MiB text would pass 16 MiB, so everything goes
    // and only the new text stays. The entry limit matters only for a key not yet held.
    if (bytes + text->size() > mostBytes || (entry == seen.end() && seen.size() >= most)) {
        seen.clear();
        bytes = 0;
        // clear() invalidated the iterator.
        entry = seen.end();
    }
    if (entry == seen.end()) entry = seen.emplace(key, Seen{}).first;
    bytes += text->size();
    entry->second.text = text;
    entry->second.list.reset();
    // `found.value` must be a view into `*text`, or the subtraction means nothing. In
    // {"friends":[]} the list starts at 11 and has length 2.
    if (found.value)
        entry->second.list = std::pair(static_cast<size_t>(found.value->data() - text->data()), found.value->size());
}

Result<FriendsBefore> FriendsBefore::Of(std::optional<std::string> recordText, const std::string& key,
                                        const FriendListsSeen* seen) {
    using R = Result<FriendsBefore>;
    FriendsBefore before;
    before.key = key;
    before.text = std::move(recordText);
    // With `scanned` false and no parsed list, List() answers that there is no list.
    if (!before.text) return R::Of(std::move(before));
    const std::optional<MemberText> known = seen ? seen->In(key, *before.text) : std::nullopt;
    const MemberText member = known ? *known : FindMemberText(*before.text, "friends");
    if (member.sure) {
        before.scanned = true;
        if (member.value) {
            // Kept as an offset because `before` is moved on return, and a short string's
            // characters move with it, which would leave a view dangling.
            before.listAt = static_cast<size_t>(member.value->data() - before.text->data());
            before.listSize = member.value->size();
        }
        return R::Of(std::move(before));
    }
    Json record = Json::parse(*before.text, nullptr, false);
    if (record.is_discarded()) return R::Fail("stored value at " + key + " is damaged (not JSON)");
    if (record.is_object() && record.contains("friends")) before.parsedList = std::move(record.at("friends"));
    return R::Of(std::move(before));
}

Result<std::optional<Json>> FriendsBefore::List() const {
    using R = Result<std::optional<Json>>;
    if (!scanned) return R::Of(parsedList);
    if (!listSize) return R::Of(std::nullopt);
    return ParsedList(std::string_view(*text).substr(listAt, *listSize), key);
}

Result<std::vector<std::string>> FriendsBefore::AddedBy(const std::vector<std::string>& path, const TreeValue& value,
                                                        const std::string& ownId, const MemberText* found) const {
    using R = Result<std::vector<std::string>>;
    std::optional<Json> after;
    if (path.size() == 2) {
        const SharedText& written = value.Text();
        const MemberText member = found     ? *found
                                  : written ? FindMemberText(*written, "friends")
                                            : MemberText{true, std::nullopt};
        if (member.sure && scanned) {
            const std::optional<std::string_view> old =
                listSize ? std::optional(std::string_view(*text).substr(listAt, *listSize)) : std::nullopt;
            // Equal texts mean equal lists, and two missing lists are equal too, so nothing needs
            // parsing.
            if (old == member.value) return R::Of({});
        }
        if (member.sure && member.value) {
            after = Json::parse(*member.value);  // the tree's own compact text
        } else if (!member.sure) {
            const std::optional<Json> record = value.Parsed();
            if (record && record->is_object() && record->contains("friends")) after = record->at("friends");
        }
    }
    Result<std::optional<Json>> before = List();
    if (!before.Ok()) return R::Fail(before.error);
    // The path goes below the record, so the new list is the old one with this value placed in it.
    // The old list is copied here because the comparison at the end still needs it.
    if (path.size() > 2) {
        // Placed as the tree places it: the rest of the record has no say in the list.
        Json record = WithList(before.value);
        Place(record, path, 2, value.Parsed());
        const auto list = record.find("friends");
        if (list != record.end()) after = std::move(*list);
    }
    return R::Of(FriendsAdded(WithList(std::move(before.value)), WithList(std::move(after)), ownId));
}

std::string FriendNoticeText(const std::string& adderName) {
    return (adderName.empty() ? std::string("A player") : adderName) + " added you as a friend";
}

}  // namespace Core
