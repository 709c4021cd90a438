/*
 * Both overloads look up the cache by player id and fall back to the PPURL of their argument.
 */
#include "raid/FriendPicture.h"

#include "cloud/DataInterface.h"

namespace {

// No cache, id, record or address all give an empty string, which the callers take as the sign to
// fall back.
std::string CachedAddress(const Records::Text& playerId) {
    const DataInterface* data = DataInterface::instance();
    if (!data || !playerId) return "";
    const auto record = data->GetPlayerData(playerId);
    return record && record->PPURL ? *record->PPURL : "";
}

}  // namespace

std::string FriendPictureAddress(const Friend& friendEntry) {
    std::string address = CachedAddress(friendEntry.playerId);
    if (address.empty() && friendEntry.PPURL) address = *friendEntry.PPURL;
    return address;
}

std::string FriendPictureAddress(const PlayerData& friendRecord) {
    std::string address = CachedAddress(friendRecord.playerId);
    if (address.empty() && friendRecord.PPURL) address = *friendRecord.PPURL;
    return address;
}
