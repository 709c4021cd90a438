#include "core/FriendNotice.h"

#include <algorithm>

namespace Core {
namespace {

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
        if (id == ownId || std::find(known.begin(), known.end(), id) != known.end() ||
            std::find(added.begin(), added.end(), id) != added.end())
            continue;
        added.push_back(std::move(id));
    }
    return added;
}

std::string FriendNoticeText(const std::string& adderName) {
    return (adderName.empty() ? std::string("A player") : adderName) + " added you as a friend";
}

}  // namespace Core
