/*
 * Connects the game to one installed set of backend, social kit, settings and database helper.
 * Install puts the set in place and InitializeFirebase starts the kit, whose completion reaches
 * KitStarted and lets a waiting social login go ahead. Database operations fetch the set through
 * Get, check their keys where the caller supplies them, and go through the helper. Answers come
 * back later, when the set or the signed-in user may have changed, so call-backs look up again
 * what they need.
 */
#include "cloud/FirebaseUtils.h"

#include <nlohmann/json.hpp>

#include "cloud/DataInterface.h"
#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtilsInstalled.h"
#include "engine/Clock.h"
#include "engine/GameLog.h"
#include "engine/Runtime.h"

using FirebaseUtilsDetail::GameLog;

namespace {

// A function-local static is made at first use, so code running during static initialisation can
// reach it too. Null means nothing is installed.
std::unique_ptr<FirebaseUtils::Installed>& TheInstalled() {
    static std::unique_ptr<FirebaseUtils::Installed> installed;
    return installed;
}

// Settings() hands out a reference, so it needs this lasting default object while nothing is
// installed.
const GameSettings noSettings;

// Each part must be a single key: "PlayerData" with "a/b" is refused, because the joined path
// would otherwise point one level deeper than the caller meant.
bool ValidPath(const std::string& referenceName, const std::string& childName, const char* operation) {
    if (FirebaseUtils::ValidKey(referenceName) && FirebaseUtils::ValidKey(childName)) return true;
    GameLog().Error(std::string(operation) + ": \"" + referenceName + "/" + childName +
                    "\" is not a database path of two valid keys; nothing is done");
    return false;
}

}  // namespace

namespace FirebaseUtilsDetail {
int64_t NowSeconds() { return Engine::Runtime::Current().GetClock().UtcSeconds(); }
DataInterface& Data() {
    DataInterface::StartUp();
    return *DataInterface::instance();
}
// The quiet lookup, for callers to whom a missing install is no error; Get logs one.
FirebaseUtils::Installed* InstalledNow() { return TheInstalled().get(); }
}  // namespace FirebaseUtilsDetail

void FirebaseUtils::Install(Cloud::Backend& backend, Cloud::SocialKit& socialKit, GameSettings settings) {
    Engine::Runtime& runtime = Engine::Runtime::Current();
    // The database helper is given the completion queue and log of the Runtime current at this
    // moment, so a Runtime must exist by now. The new set is fully built before reset destroys the
    // old one.
    TheInstalled().reset(new Installed{backend, socialKit, std::move(settings),
                                       Cloud::ClientDatabase(backend, runtime.Completions(), runtime.GetLog()),
                                       Cloud::PushMessaging(backend), SessionWatch{}, false});
}

void FirebaseUtils::Uninstall() {
    TheInstalled().reset();
    // Cleared so that InitializeFirebase does its full work after the next Install. `user` is kept
    // here; only ResetForTests forgets it.
    isFirebaseInitialized = false;
    MyStorageBucket.clear();
    // It holds the backend.
    imageUploader = {};
}

void FirebaseUtils::ResetForTests() {
    Uninstall();
    user.reset();
}

bool FirebaseUtils::ValidKey(const std::string& key) {
    // The limit counts bytes, not characters: 256 three-byte UTF-8 characters make 768 and pass,
    // 257 make 771 and fail.
    if (key.empty() || key.size() > 768) return false;
    // Read as unsigned because, where char is signed, the bytes of non-ASCII UTF-8 letters (0x80
    // and up) would be negative, count as below 0x20 and be refused.
    for (const unsigned char c : key)
        if (c < 0x20 || c == 0x7f || c == '.' || c == '#' || c == '$' || c == '[' || c == ']' || c == '/') return false;
    return true;
}

const GameSettings& FirebaseUtils::Settings() {
    const auto& installed = TheInstalled();
    return installed ? installed->settings : noSettings;
}

// Returns null after logging, so every caller must test the result; `operation` only names the
// caller in the log.
FirebaseUtils::Installed* FirebaseUtils::Get(const char* operation) {
    Installed* installed = TheInstalled().get();
    if (!installed) {
        GameLog().Error(std::string("FirebaseUtils.") + operation +
                        ": no backend installed; call FirebaseUtils::Install before building the login scene");
    }
    return installed;
}

void FirebaseUtils::InitializeFirebase() {
    if (isFirebaseInitialized) return;
    Installed* installed = Get("InitializeFirebase");
    if (!installed) return;
    GameLog().Info("Initializing firebase");
    installed->socialKit.Init(InitCallback, OnHideUnity);
    const std::string& bucket = installed->settings.MyStorageBucket;
    if (bucket.size() > 6) GameLog().Info("gs://" + bucket.substr(5, bucket.size() - 6) + "/");
    MyStorageBucket = bucket;
    isFirebaseInitialized = true;
}

void FirebaseUtils::WriteJson(const std::string& referenceName, const std::string& childName, const std::string& json,
                              Cloud::Backend::Done<Cloud::BackendStatus> done) {
    Installed* installed = Get("Write");
    if (!installed || !ValidPath(referenceName, childName, "Write")) {
        if (done) done(Cloud::BackendStatus{"the write was not made"});
        return;
    }
    // The player's own records are what a refused save must never lose silently.
    const Records::Text& current = FirebaseUtilsDetail::Data().playerId;
    // Decided when the write is made, as another player may be current by the time the answer
    // comes. A friend's record also lies under PlayerData but has another key, so its outcome does
    // not count as an own save.
    const bool own = (referenceName == "PlayerData" || referenceName == "PlayerQuestData") && current == childName;
    Cloud::Backend::Done<Cloud::BackendStatus> answered = std::move(done);
    if (own) {
        // Wraps the caller's call-back: the outcome of the own save is noted first, then the
        // caller hears the same status.
        answered = [then = std::move(answered)](const Cloud::BackendStatus& status) {
            FirebaseUtilsDetail::OwnSaveAnswered(status.Ok());
            if (then) then(status);
        };
    }
    installed->database.Set(referenceName + "/" + childName, json, std::move(answered));
}

std::optional<FirebaseUtils::ListenerId> FirebaseUtils::SetListener(const std::string& referenceName,
                                                                    const std::string& childName,
                                                                    ValueHandler handler) {
    Installed* installed = Get("SetListener");
    if (!installed || !ValidPath(referenceName, childName, "SetListener")) return std::nullopt;
    GameLog().Info("listening " + referenceName + " " + childName);
    // The handler is given the child key alone, not the joined path, so the key is captured here
    // for the subscription's lifetime.
    return installed->database.Subscribe(referenceName + "/" + childName,
                                         [childName, handler = std::move(handler)](const Cloud::ValueResult& args) {
                                             HandleValueChanged(args, childName, handler);
                                         });
}

void FirebaseUtils::RemoveListener(ListenerId id) {
    if (Installed* installed = FirebaseUtilsDetail::InstalledNow()) installed->database.Unsubscribe(id);
}

void FirebaseUtils::HandleValueChanged(const Cloud::ValueResult& args, const std::string& childId,
                                       const ValueHandler& handler) {
    GameLog().Info("value changed " + childId);
    // Errors end in the log. The handler is called only for values, including the empty one that
    // means nothing is stored there.
    if (!args.Ok()) {
        GameLog().Error(args.error);
        return;
    }
    if (handler) handler(childId, args.json);
}

void FirebaseUtils::CheckForFirstTime(const std::string& userId) {
    Installed* installed = Get("CheckForFirstTime");
    if (!installed || !ValidPath("PlayerData", userId, "CheckForFirstTime")) return;
    installed->database.GetOnce("PlayerData/" + userId, [](const Cloud::ValueResult& read) {
        // A failed read says nothing about whether the player exists. Going on could take an
        // existing player for a new one and overwrite the records with starting ones.
        if (!read.Ok()) return;
        // Looked up again, since Uninstall may have come between the request and its answer.
        Installed* done = Get("CheckForFirstTime");
        if (!done) return;
        const bool exists = read.json.has_value();
        GameLog().Info(std::string("snap value ") + (exists ? "True" : "False"));
        const std::optional<Cloud::BackendUser> current = done->backend.CurrentUser();
        if (!current) {
            GameLog().Error("CheckForFirstTime: nobody is signed in any more; the sign-in is not completed");
            return;
        }
        if (!exists) {
            // Makes the new player current before InitializePlayerID, which stores the quest
            // record without naming an id.
            DataInterface::RefreshDataInterface(current->id);
            FirebaseController& controller = FirebaseController::instance();
            controller.email = current->email;
            LogLogin_signupEvent(current->email, static_cast<double>(FirebaseUtilsDetail::NowSeconds()), false);
            controller.InitializePlayerID(current->id, current->email);
        }
        DataInterface::RefreshDataInterface(current->id);
        // Reached for new and known players alike, and last, so that a new player's records have
        // been handed over for saving before the login scene sees signedIn.
        FirebaseController::instance().SetSignInState(SignInState::Success, current->id);
    });
}

void FirebaseUtils::AppVersionCheck() {
    Installed* installed = Get("AppVersionCheck");
    if (!installed) return;
    GameLog().Info("listening  version check");
    installed->database.GetOnce("Version", [](const Cloud::ValueResult& read) {
        if (!read.Ok() || !read.json) return;
        // The final false turns exceptions off: malformed text gives a discarded value, which is
        // not a string and so leaves appVersion as it was.
        const nlohmann::json value = nlohmann::json::parse(*read.json, nullptr, false);
        if (!value.is_string()) return;  // not a version text: left as it was
        FirebaseController::appVersion = value.get<std::string>();
    });
}

void FirebaseUtils::InviteFriendsByEmail(const std::string& userName, std::function<void(FriendAdded)> done) {
    Installed* installed = Get("InviteFriendsByEmail");
    if (!installed) {
        if (done) done(FriendAdded::SearchFailed);
        return;
    }
    // Keys only, in key order: no client reads every player's record.
    installed->database.QueryChildKeysEqual(
        "PlayerData", "playerName", userName, [userName, done = std::move(done)](const Cloud::KeysResult& found) {
            if (!found.Ok()) {
                GameLog().Warning("the friend search for " + userName + " failed: " + found.error);
                if (done) done(FriendAdded::SearchFailed);
                return;
            }
            Records::Text friendId;
            // Several records can carry the same name; the last in key order is taken, so keys
            // "a1" and "b7" give "b7". With no match friendId stays empty, and AddFriends decides
            // what is reported.
            if (!found.keys.empty()) friendId = found.keys.back();
            const FriendAdded added =
                FirebaseUtilsDetail::Data().AddFriends(friendId, FirebaseController::instance().playerId(), userName);
            if (done) done(added);
        });
}

namespace {

// The kit has started: a social login pressed before that goes ahead now.
void KitStarted(Cloud::SocialKit& kit) {
    kit.ActivateApp();
    FirebaseUtils::Installed* installed = FirebaseUtilsDetail::InstalledNow();
    if (!installed || !installed->socialLoginWaiting || !kit.IsInitialized()) return;
    // Cleared before the login starts, so a later run of KitStarted does not start it again.
    installed->socialLoginWaiting = false;
    FirebaseUtils::SignInWithFB();
}

}  // namespace

void FirebaseUtils::OnApplicationPause(bool pauseStatus) {
    // Only the return to the game matters: it counts as an activation, or gives a kit that has not
    // started another try.
    if (pauseStatus) return;
    Installed* installed = Get("OnApplicationPause");
    if (!installed) return;
    Cloud::SocialKit& kit = installed->socialKit;
    if (kit.IsInitialized()) {
        kit.ActivateApp();
    } else {
        // No hide handler is passed this time; DevSocialKit then keeps the one from the first
        // Init. KitStarted looks the installed set up itself, so only the kit is captured.
        kit.Init([&kit] { KitStarted(kit); });
    }
}

void FirebaseUtils::InitCallback() {
    Installed* installed = Get("InitCallback");
    if (!installed) return;
    Cloud::SocialKit& kit = installed->socialKit;
    // DevSocialKit takes this branch, because it marks itself initialised before calling back. A
    // kit that calls back while not yet initialised is asked to start once more.
    if (kit.IsInitialized()) {
        KitStarted(kit);
    } else {
        kit.Init([&kit] { KitStarted(kit); });
    }
}

void FirebaseUtils::OnHideUnity(bool isGameShown) {
    // Sets the scale outright instead of restoring an earlier one: once uncovered, the game runs
    // at 1.0 whatever it had before.
    Engine::Runtime::Current().SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

void FirebaseUtils::UploadImage(const std::string& imagePath, const std::string& playerId) {
    // Tested directly instead of through Get, because an upload depends on this function alone;
    // Uninstall empties it, so later calls end in the warning.
    if (!imageUploader) {
        GameLog().Warning("photo upload is not available in this build; nothing is uploaded");
        return;
    }
    imageUploader(imagePath, playerId);
}
