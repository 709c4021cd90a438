/*
 * Keeps the current player's cloud records in memory and sends changed ones back. Choosing a
 * player subscribes to that player's record, their quest record and the shared constants; each
 * notification is parsed into the cache, and the player's own record in turn subscribes to the
 * friends listed in it. isLoading reads the cache to tell when enough has arrived. The subscribed
 * paths are kept in one map, which StopListening empties together with the cache. The remaining
 * methods mostly hand requests on to FirebaseUtils.
 */
#include "cloud/DataInterface.h"

#include <algorithm>

#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtils.h"
#include "engine/Clock.h"
#include "engine/GameLog.h"
#include "engine/Runtime.h"
#include "records/RecordJson.h"

namespace {

std::unique_ptr<DataInterface> theInstance;

using Engine::GameLog;

const char* const playerDataKey = "PlayerData";
const char* const playerQuestDataKey = "PlayerQuestData";
const char* const questConstantsKey = "QuestConstants";
const char* const questConstantsChild = "default_id";

// A record read from a notification; an unreadable one is logged and reads as none.
template <class T>
std::shared_ptr<T> ReadRecord(const std::string& path, const std::optional<std::string>& json, bool& unreadable) {
    // Null alone would not tell an empty path from a record that cannot be read; with the flag the
    // handlers can keep what they have cached.
    unreadable = false;
    if (!json) return nullptr;
    ReadResult<T> read = FromJson<T>(*json);
    if (!read.Ok()) {
        GameLog().Error("cannot read the record at " + path + ": " + read.error);
        unreadable = true;
        return nullptr;
    }
    return read.record ? std::make_shared<T>(std::move(*read.record)) : nullptr;
}

// An unset id is stored as "", which reads back set but empty: both name nobody.
bool HasId(const Friend& each) { return each.playerId && !each.playerId->empty(); }

// An id that is no database key is refused by the subscription (logged once), so waiting
// for its record would hold loading up for good.
bool Awaited(const Friend& each) { return HasId(each) && FirebaseUtils::ValidKey(*each.playerId); }

}  // namespace

DataInterface* DataInterface::instance() { return theInstance.get(); }

void DataInterface::StartUp() {
    if (!theInstance) theInstance = std::make_unique<DataInterface>();
}

void DataInterface::ResetForTests() { theInstance.reset(); }

void DataInterface::RefreshDataInterface(const std::string& playerId) {
    DataInterface* self = instance();
    if (!self) {
        GameLog().Error("DataInterface.RefreshDataInterface before StartUp; create FirebaseController first");
        return;
    }
    // Without this, naming the same player again would write one more activity mark each time.
    if (self->playerId == playerId) return;
    self->StartListening(playerId);
    self->SetUserActivities(playerId);
}

void DataInterface::StartListening(const std::string& newPlayerId) {
    GameLog().Info("start listening for user " + newPlayerId);
    // Has to come before the listeners are set: while the old paths are still listed, Listen would
    // skip the shared constants and leave them on the previous account's subscription.
    if (playerId && *playerId != newPlayerId) StopListening();
    SetPlayerDataListener(newPlayerId);
    SetPlayerQuestDataListener(newPlayerId);
    playerId = newPlayerId;
    SetQuestConstantsListener();
}

void DataInterface::StopListening() {
    for (const auto& [path, id] : subscriptions)
        if (id) FirebaseUtils::RemoveListener(*id);
    subscriptions.clear();
    playerDataDict.clear();
    playerQuestData.reset();
    questConstants.reset();
    playerId.reset();
}

void DataInterface::Listen(const std::string& referenceName, const std::string& childName,
                           std::function<void(const std::string&, const std::optional<std::string>&)> handler) {
    const std::string path = referenceName + "/" + childName;
    // Reached again for the player's friends whenever the player's own record changes, so a known
    // path is left as it is. A path whose subscription could not be made is known too, and is not
    // tried again until StopListening.
    if (subscriptions.count(path)) return;
    subscriptions[path] = FirebaseUtils::SetListener(referenceName, childName, std::move(handler));
}

void DataInterface::SetPlayerDataListener(const std::string& id) {
    // Captures no pointer: instance() is asked at each notification, so one that finds no instance
    // is dropped.
    Listen(playerDataKey, id, [](const std::string& childId, const std::optional<std::string>& json) {
        if (DataInterface* self = instance()) self->PlayerDataListener(childId, json);
    });
}

void DataInterface::SetPlayerQuestDataListener(const std::string& id) {
    Listen(playerQuestDataKey, id, [](const std::string& childId, const std::optional<std::string>& json) {
        if (DataInterface* self = instance()) self->PlayerQuestListener(childId, json);
    });
}

void DataInterface::SetQuestConstantsListener() {
    Listen(questConstantsKey, questConstantsChild,
           [](const std::string& childId, const std::optional<std::string>& json) {
               if (DataInterface* self = instance()) self->QuestConstantsListener(childId, json);
           });
}

std::shared_ptr<PlayerData> DataInterface::PlayerDataListener(const std::string& childId,
                                                              const std::optional<std::string>& json) {
    bool unreadable = false;
    std::shared_ptr<PlayerData> record =
        ReadRecord<PlayerData>(std::string(playerDataKey) + "/" + childId, json, unreadable);
    // An unreadable change keeps the record cached before it; a first one counts as none.
    if (unreadable && playerDataDict.count(childId)) return playerDataDict[childId];
    // A null record is stored as well: the entry itself shows that the backend has answered, which
    // is what isLoading looks for in a friend.
    playerDataDict[childId] = record;
    // Without the id check each friend's record would pull in that friend's friends, and so on. A
    // friend taken off the list stays subscribed until StopListening.
    if (record && playerId == childId && record->friends) {
        // Copied: subscribing may deliver into this cache.
        const std::vector<Friend> friends = *record->friends;
        for (const Friend& each : friends)
            if (HasId(each)) SetPlayerDataListener(*each.playerId);
    }
    return record;
}

std::shared_ptr<PlayerQuestData> DataInterface::PlayerQuestListener(const std::string& childId,
                                                                    const std::optional<std::string>& json) {
    bool unreadable = false;
    std::shared_ptr<PlayerQuestData> record =
        ReadRecord<PlayerQuestData>(std::string(playerQuestDataKey) + "/" + childId, json, unreadable);
    if (unreadable) return nullptr;
    // Another player's quest record is returned but not cached, since there is room for the
    // current player's only.
    if (playerId != childId) return record;
    playerQuestData = record;
    return record;
}

std::shared_ptr<QuestConstants> DataInterface::QuestConstantsListener(const std::string& childId,
                                                                      const std::optional<std::string>& json) {
    bool unreadable = false;
    std::shared_ptr<QuestConstants> record =
        ReadRecord<QuestConstants>(std::string(questConstantsKey) + "/" + childId, json, unreadable);
    if (unreadable) return questConstants;
    questConstants = record;
    return record;
}

// Traced with the player's record, quest record and constants present and friends A and B listed:
// while only A has answered the result is false; B's answer turns it true, even if B has no
// record. The player's own three records must really exist, but an unset friend list is enough.
bool DataInterface::isLoading() const {
    if (!playerQuestData) return false;
    if (!questConstants) return false;
    if (!playerId) return false;
    const auto own = playerDataDict.find(*playerId);
    if (own == playerDataDict.end() || !own->second) return false;
    if (!own->second->friends) return true;
    for (const Friend& each : *own->second->friends) {
        if (!Awaited(each)) continue;
        if (!playerDataDict.count(*each.playerId)) return false;
    }
    return true;
}

// Null may mean no current player, no answer yet or no record at that path. The pointer is the
// cached object itself, so a change made through it shows to its other holders before anything is
// written.
std::shared_ptr<PlayerData> DataInterface::GetPlayerData(const Records::Text& id) const {
    const Records::Text& wanted = id ? id : playerId;
    if (!wanted) return nullptr;
    const auto found = playerDataDict.find(*wanted);
    return found != playerDataDict.end() ? found->second : nullptr;
}

void DataInterface::SetPlayerData(const std::string& id, std::shared_ptr<PlayerData> record,
                                  Cloud::Backend::Done<Cloud::BackendStatus> done) {
    if (!record) {
        GameLog().Warning("SetPlayerData without a record for " + id + "; nothing is written");
        if (done) done(Cloud::BackendStatus{"no record to write"});
        return;
    }
    // Cached before the write, so the next GetPlayerData already returns this object. A refusal
    // does not take it back here; the caller learns of one through `done`.
    playerDataDict[id] = record;
    FirebaseUtils::Write(playerDataKey, id, *record, std::move(done));
}

void DataInterface::SetPlayerQuestData(const std::shared_ptr<PlayerQuestData>& record) {
    if (!record) return;
    if (!playerId) {
        GameLog().Warning("SetPlayerQuestData with no current player; sign in first");
        return;
    }
    FirebaseUtils::Write(playerQuestDataKey, *playerId, *record);
}

FriendAdded DataInterface::AddFriends(const Records::Text& friendId, const Records::Text& id,
                                      const std::string& email) {
    if (!friendId) return FriendAdded::NotFound;
    // The record is written back whole, so it must be in the cache first; an id that is not loaded
    // yet ends as NoRecord.
    std::shared_ptr<PlayerData> record = id ? GetPlayerData(id) : nullptr;
    if (!record) {
        GameLog().Info("player id is null");
        return FriendAdded::NoRecord;
    }
    if (friendId == id) {
        GameLog().Info("player " + *id + " cannot befriend themselves; nothing is written");
        return FriendAdded::Self;
    }
    GameLog().Info("player id = " + record->playerId.value_or(""));
    if (!record->friends) record->friends.emplace();
    std::vector<Friend>& friends = *record->friends;
    // Compared by id only, so the same friend under another e-mail counts as known and nothing is
    // written.
    const bool known =
        std::any_of(friends.begin(), friends.end(), [&](const Friend& f) { return f.playerId == friendId; });
    if (!known) {
        friends.push_back(Friend{email, friendId, std::nullopt});
        // Changes this player's list only, not the friend's record. No call-back is passed, so
        // Added means handed on, not yet stored.
        SetPlayerData(*id, record);
    }
    GameLog().Info("write player data");
    return known ? FriendAdded::AlreadyFriends : FriendAdded::Added;
}

// True says only that the request was handed on, whatever comes of it; SignIn and UploadImage
// return it in the same way.
bool DataInterface::SignUp(const std::string& email, const std::string& password, Cloud::OtherCredentials other,
                           const std::string& playerName) {
    FirebaseController::instance().email = email;
    FirebaseUtils::SignUp(email, password, std::move(other), playerName);
    return true;
}

bool DataInterface::SignIn(const std::string& email, const std::string& password) {
    FirebaseUtils::SignIn(email, password);
    return true;
}

void DataInterface::SignWithFb() { FirebaseUtils::SignInWithFB(); }

void DataInterface::InviteFriendsByEmail(const std::string& email, std::function<void(FriendAdded)> done) {
    FirebaseUtils::InviteFriendsByEmail(email, std::move(done));
}

void DataInterface::SaveDeviceToken() {
    // Taken from FirebaseController and not from this object's `playerId`, so it does not depend
    // on StartListening having run.
    const Records::Text& current = FirebaseController::instance().playerId();
    if (!current) {
        GameLog().Warning("SaveDeviceToken with no current player; nothing is written");
        return;
    }
    FirebaseUtils::Write("PlayerDeviceToken", *current, Token{current, deviceTokenString});
}

void DataInterface::SetUserActivities(const std::string& pId) {
    const int64_t now = Engine::Runtime::Current().GetClock().UtcSeconds();
    // The key is the id followed directly by the time in seconds: p7 at 1700000000 gives
    // p71700000000. Two marks of one player within the same second therefore share a key.
    FirebaseUtils::Write("Activities", pId + std::to_string(now), Activities{pId, now});
}

void DataInterface::AppVersionCheck() { FirebaseUtils::AppVersionCheck(); }

void DataInterface::FacebookTutorialEvent() { FirebaseUtils::LogCompleteTutorialEvent(true); }

void DataInterface::FacebookSpinEvent(const std::string& id, const std::string& email) {
    FirebaseUtils::FacebookSpinEvent(id, email);
}

bool DataInterface::UploadImage(const std::string& imagePath, const std::string& id) {
    FirebaseUtils::UploadImage(imagePath, id);
    return true;
}
