#pragma once
// The game's cloud records while it runs: the cached PlayerData of the current player and
// their friends, the player's quest record and the shared quest constants, each kept up to
// date by one subscription per database path. The subscriptions belong to the account
// they were made for (the backend fixes what a subscription shows when it starts: a
// friend's record without its private part): they all end, and the cache is emptied, when
// the account signs out or another player becomes the current one. Game code changes a
// cached record in place and writes it back whole; a notification replaces the cached
// object by a new one, so a pointer kept from before keeps the older record. Also forwards
// the game's other backend requests to FirebaseUtils. One instance per process (StartUp);
// frame thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cloud/Backend.h"
#include "cloud/Credentials.h"
#include "cloud/FriendAdded.h"
#include "records/Records.h"

class DataInterface {
public:
    // Unset (null) until StartUp.
    static DataInterface* instance();
    static void StartUp();
    // Makes `playerId` the current player when it is not already: StartListening, then an
    // activity mark.
    static void RefreshDataInterface(const std::string& playerId);
    static void SignWithFb();
    static void AppVersionCheck();
    static void FacebookTutorialEvent();
    // Drops the instance, its cache and its subscription list (tests).
    static void ResetForTests();

    Records::Text playerId;
    Records::Text deviceTokenString;
    // An entry may hold no record: the database has none at that path.
    std::map<std::string, std::shared_ptr<PlayerData>> playerDataDict;
    std::shared_ptr<PlayerQuestData> playerQuestData;
    std::shared_ptr<QuestConstants> questConstants;

    // When `playerId` is not the current player, first ends what the previous one had
    // (StopListening), so every path is subscribed anew for the account signed in now.
    void StartListening(const std::string& playerId);
    // Ends every subscription, empties the cache and leaves no current player.
    void StopListening();
    void SetPlayerDataListener(const std::string& playerId);
    void SetPlayerQuestDataListener(const std::string& playerId);
    void SetQuestConstantsListener();

    // Handlers of the subscriptions: the child key and the value's JSON (none: nothing there).
    std::shared_ptr<PlayerData> PlayerDataListener(const std::string& childId, const std::optional<std::string>& json);
    std::shared_ptr<PlayerQuestData> PlayerQuestListener(const std::string& childId,
                                                         const std::optional<std::string>& json);
    std::shared_ptr<QuestConstants> QuestConstantsListener(const std::string& childId,
                                                           const std::optional<std::string>& json);

    // True when everything needed to enter the game has arrived (despite the name).
    bool isLoading() const;
    // Unset id: the current player's.
    std::shared_ptr<PlayerData> GetPlayerData(const Records::Text& playerId = std::nullopt) const;
    // `done`, when given, hears whether the backend stored the record.
    void SetPlayerData(const std::string& playerId, std::shared_ptr<PlayerData> record,
                       Cloud::Backend::Done<Cloud::BackendStatus> done = {});
    std::shared_ptr<PlayerQuestData> GetPlayerQuestData() const { return playerQuestData; }
    // Writes to the current player's path; the notification that follows updates the cache.
    void SetPlayerQuestData(const std::shared_ptr<PlayerQuestData>& record);
    std::shared_ptr<QuestConstants> GetQuestConstants() const { return questConstants; }
    // A player never befriends themselves: raiding one's own village would pay one's own coins.
    FriendAdded AddFriends(const Records::Text& friendId, const Records::Text& playerId, const std::string& email);

    // `other`: credentials to try instead when the sign-up fails (a generated guest e-mail);
    // `playerName`: the new player's name (empty: the e-mail).
    bool SignUp(const std::string& email, const std::string& password, Cloud::OtherCredentials other = {},
                const std::string& playerName = "");
    bool SignIn(const std::string& email, const std::string& password);
    // `done`, when given, hears how it ended.
    void InviteFriendsByEmail(const std::string& email, std::function<void(FriendAdded)> done = {});
    void SaveDeviceToken();
    void SetUserActivities(const std::string& pId);
    void FacebookSpinEvent(const std::string& playerId, const std::string& email);
    bool UploadImage(const std::string& imagePath, const std::string& playerId);

private:
    // Subscribes to the path unless it is subscribed already.
    void Listen(const std::string& referenceName, const std::string& childName,
                std::function<void(const std::string&, const std::optional<std::string>&)> handler);

    // FirebaseUtils's listener ids by path; none where no subscription could be made (the
    // path is counted all the same).
    std::map<std::string, std::optional<int64_t>> subscriptions;
};
