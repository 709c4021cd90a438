/*
 * Builds the sample record by adding twenty friends and a coin balance to a freshly initialized
 * player, with the same values for the same arguments.
 */
#include "TypicalPlayer.h"

#include "records/NewPlayerRecords.h"

PlayerData TypicalPlayer(const std::string& playerId, const std::string& email) {
    PlayerData record = GetInitializedPlayerData(playerId, email);
    for (int i = 0; i < 20; ++i) {
        Friend other;
        other.playerName = "friend" + std::to_string(i) + "@example.com";
        // Counting from 1000000 keeps the ids equally long: 28 characters, as in
        // FriendId1000007abcdefghijklm.
        other.playerId = "FriendId" + std::to_string(1000000 + i) + "abcdefghijklm";
        other.PPURL = "https://pictures.example.com/" + std::to_string(i) + ".png";
        record.friends->push_back(other);
    }
    record.coin = 12345.5;
    return record;
}
