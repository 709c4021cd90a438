#pragma once
// The only code that talks to the backend (accounts, realtime database, push messages) and
// to the social network's kit (social sign-in, app events). Class-wide; frame thread only.
//
// Wiring: the app (or a test) calls Install with the backend, the kit and the settings
// before the login scene is built; FirebaseController then runs InitializeFirebase. The
// backend and the kit must outlive the run (or the next Uninstall), and the backend
// must post its completions to the completion queue of the engine's current Runtime. Every
// operation called while nothing is installed logs an error and does nothing.
//
// Every completion and notification runs on the frame thread, one at a time, in arrival
// order. Database writes, reads and subscriptions go through ClientDatabase.h, which keeps
// the notification rules and logs refused requests; what was refused because the account
// changed or its session ended is made again when an account signs in.
#include <functional>
#include <optional>
#include <string>

#include "cloud/Backend.h"
#include "cloud/ClientDatabase.h"
#include "cloud/Credentials.h"
#include "cloud/FriendAdded.h"
#include "cloud/GameSettings.h"
#include "cloud/SocialKit.h"
#include "records/RecordJson.h"

class FirebaseUtils {
public:
    // Handler of a subscription: the child key and the value's JSON (none: nothing there).
    using ValueHandler = std::function<void(const std::string& childId, const std::optional<std::string>& json)>;

    static void Install(Cloud::Backend& backend, Cloud::SocialKit& socialKit, GameSettings settings);
    // Forgets the backend, the kit, the settings and what was made from them (the photo
    // upload, the initialized flag, the bucket), before they are destroyed; operations called
    // afterwards log an error and do nothing, as before Install.
    static void Uninstall();
    // Uninstall, and forget every other class-wide field too (tests).
    static void ResetForTests();
    static const GameSettings& Settings();
    // A key the database accepts: not empty, none of . # $ [ ] / and no control characters.
    static bool ValidKey(const std::string& key);

    static inline bool isFirebaseInitialized = false;
    static inline std::optional<Cloud::BackendUser> user;  // the signed-in user last seen by AuthChange
    static inline std::string MyStorageBucket;             // "gs://" + bucket + "/"

    // ---- start-up and database ----
    static void InitializeFirebase();
    // Writes the record's JSON at referenceName/childName, replacing the whole value there.
    // `done`, when given, hears the backend's answer (or at once why no write was made).
    template <class Record>
    static void Write(const std::string& referenceName, const std::string& childName, const Record& obj,
                      Cloud::Backend::Done<Cloud::BackendStatus> done = {}) {
        WriteJson(referenceName, childName, ToJson(obj), std::move(done));
    }
    static void WriteJson(const std::string& referenceName, const std::string& childName, const std::string& json,
                          Cloud::Backend::Done<Cloud::BackendStatus> done = {});
    using ListenerId = Cloud::ClientDatabase::SubscriptionId;
    // None when no subscription was made (nothing installed, or no valid path).
    static std::optional<ListenerId> SetListener(const std::string& referenceName, const std::string& childName,
                                                 ValueHandler handler);
    // Ends a subscription of SetListener; its handler hears nothing more.
    static void RemoveListener(ListenerId id);
    static void HandleValueChanged(const Cloud::ValueResult& args, const std::string& childId,
                                   const ValueHandler& handler);
    // After a social sign-in: makes the records of a new player when the user has none.
    static void CheckForFirstTime(const std::string& userId);
    static void AppVersionCheck();
    // Adds the player whose playerName is userName as a friend of the current player; `done`,
    // when given, hears how it ended.
    static void InviteFriendsByEmail(const std::string& userName, std::function<void(FriendAdded)> done = {});
    static void OnApplicationPause(bool pauseStatus);
    static void InitCallback();
    // The kit's screens cover (false) or uncover (true) the game: game time stops meanwhile.
    static void OnHideUnity(bool isGameShown);

    // ---- authentication ----
    // A failed sign-up asks `other` for credentials to try instead before it reports Invalid.
    // `playerName`: the new player's name; empty: the account's e-mail.
    static void SignUp(const std::string& email, const std::string& password, Cloud::OtherCredentials other = {},
                       const std::string& playerName = "");
    // `then` hears whether the sign-in succeeded, after its completion's own steps.
    static void SignIn(const std::string& email, const std::string& password,
                       std::function<void(bool signedIn)> then = {});
    static void SignInWithFB();
    static void OnFbLoginResult(const Cloud::SocialLoginResult& result);
    static void FbLogin(const std::string& token);
    static void AuthChange();
    static void SendEmailVerification(const Cloud::BackendUser& user);
    static void SignOut();
    // The signed-in password account takes another e-mail and password (Backend::AttachEmail);
    // on success FirebaseController's e-mail is the new one.
    static void AttachEmail(const std::string& currentPassword, const std::string& email, const std::string& password,
                            std::function<void(const Cloud::AuthResult&)> done);

    // ---- the session ----
    // Once a frame (FirebaseController): renews the signed-in session about once a day of
    // play, notices one that has ended by itself and then signs in again (SignInAgain).
    static void WatchSession();
    // Whether the backend's session is `playerId`'s, so that the saved player may be resumed.
    static bool SignedInAs(const std::string& playerId);
    // After the session is gone: signs the guest account kept on the device in again;
    // without one, leaves FirebaseController::SessionMessage asking the player to sign in.
    // Returns whether a sign-in was started.
    static bool SignInAgain();
    static constexpr const char* SessionEndedMessage = "Your session has ended. Please sign in again.";
    static constexpr const char* UnsavedMessage = "Your progress could not be saved. Please sign in again.";
    static constexpr int64_t RenewalSeconds = 24 * 3600;

    // ---- push messages and analytics events ----
    static void TokenStart();
    static void OnTokenReceived(const std::string& token);
    static void OnMessageReceived(const Cloud::PushMessage& message);
    static void LogLogin_signupEvent(const std::string& email, double datetime, bool is_login);
    static void FacebookSpinEvent(const std::string& playerId, const std::string& email);
    static void LogCompleteTutorialEvent(bool success);
    static void FirerbaseNotificationInit();

    // ---- photo storage ----
    // The photo upload is set here by the storage code; without it an upload is refused
    // with a warning.
    static inline std::function<void(const std::string& imagePath, const std::string& playerId)> imageUploader;
    static void UploadImage(const std::string& imagePath, const std::string& playerId);

    // Internal: what Install put in place (FirebaseUtilsInstalled.h).
    struct Installed;

private:
    static Installed* Get(const char* operation);
};
