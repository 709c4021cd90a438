// Accounts: e-mail sign-up and sign-in, social sign-in, the signed-in user, sign-out.
// Neither a password nor an access token ever reaches the log.
#include "cloud/DataInterface.h"
#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtils.h"
#include "cloud/FirebaseUtilsInstalled.h"
#include "engine/CompletionQueue.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

using FirebaseUtilsDetail::Data;
using FirebaseUtilsDetail::GameLog;
using FirebaseUtilsDetail::NowSeconds;

// Each refusal asks `other` for the next credentials and starts over with them, so one call may
// make several attempts; it ends on a success, on a cancel, or once `other` is empty or returns
// nothing. The call-back does not keep `installed` but looks it up again, so an Uninstall in
// between ends it there.
void FirebaseUtils::SignUp(const std::string& email, const std::string& password, Cloud::OtherCredentials other,
                           const std::string& playerName) {
    Installed* installed = Get("SignUp");
    if (!installed) return;
    installed->backend.CreateAccount(
        email, password, [other = std::move(other), playerName](const Cloud::AuthResult& result) {
            FirebaseController& controller = FirebaseController::instance();
            if (result.cancelled) {
                controller.SetSignInState(SignInState::Invalid);
                GameLog().Error("CreateUserWithEmailAndPasswordAsync was canceled.");
                return;
            }
            // An answer without a user counts as a failure even when it is Ok; its `error` is then
            // empty, and the log says "no user came back" instead.
            if (!result.Ok() || !result.user) {
                GameLog().Error("CreateUserWithEmailAndPasswordAsync encountered an error: " +
                                (result.error.empty() ? std::string("no user came back") : result.error));
                if (other) {
                    if (std::optional<Cloud::Credentials> next = other()) {
                        GameLog().Info("signing up again with other credentials");
                        // `other` is handed on so that a second refusal can ask it again.
                        // Returning here skips SignInState::Invalid, which is set only when no
                        // further credentials are left to try.
                        SignUp(next->email, next->password, other, playerName);
                        return;
                    }
                }
                controller.SetSignInState(SignInState::Invalid);
                return;
            }
            Installed* done = Get("SignUp");
            if (!done) return;
            const Cloud::BackendUser& user = *result.user;
            // Records the account and its renewal time before anything else, so that WatchSession
            // finds it already known, and lets the database make the saves it had refused again
            // for this id.
            FirebaseUtilsDetail::AccountSignedIn(*done, user.id);
            controller.SetSignInState(SignInState::CreatedEmailSuccessfully);
            AuthChange();
            GameLog().Info("Firebase user created successfully: " + user.displayName + " " + user.email + " (" +
                           user.id + ")");
            DataInterface::RefreshDataInterface(user.id);
            controller.email = user.email;
            controller.InitializePlayerID(user.id, user.email, playerName);
            LogLogin_signupEvent(user.email, static_cast<double>(NowSeconds()), false);
        });
}

// Calls `then` last: with true once the session, the sign-in state, `user` and the event are done,
// with false after a cancel or an error, when none of the account steps has run. SignInAgain
// relies on this to clear `signingInAgain`.
void FirebaseUtils::SignIn(const std::string& email, const std::string& password, std::function<void(bool)> then) {
    Installed* installed = Get("SignIn");
    if (!installed) return;
    installed->backend.SignIn(email, password, [then = std::move(then)](const Cloud::AuthResult& result) {
        FirebaseController& controller = FirebaseController::instance();
        if (result.cancelled) {
            controller.SetSignInState(SignInState::WrongEorP);
            GameLog().Error("SignInWithEmailAndPasswordAsync was canceled.");
            if (then) then(false);
            return;
        }
        if (!result.Ok() || !result.user) {
            controller.SetSignInState(SignInState::Invalid);
            GameLog().Error("SignInWithEmailAndPasswordAsync encountered an error: " +
                            (result.error.empty() ? std::string("no user came back") : result.error));
            if (then) then(false);
            return;
        }
        Installed* done = Get("SignIn");
        if (!done) return;
        const Cloud::BackendUser& user = *result.user;
        FirebaseUtilsDetail::AccountSignedIn(*done, user.id);
        GameLog().Info("User signed in successfully: " + user.displayName + " (" + user.id + ")");
        DataInterface::RefreshDataInterface(user.id);
        controller.SetSignInState(SignInState::Success, user.id);
        Data().SaveDeviceToken();
        AuthChange();
        // AuthChange leaves `user` alone when the id is unchanged, so signing in to the same
        // account again would keep the older copy; this assignment replaces it. If the backend
        // names no current user, the event below takes the e-mail from the answer.
        FirebaseUtils::user = done->backend.CurrentUser();
        const std::string currentEmail = FirebaseUtils::user ? FirebaseUtils::user->email : user.email;
        LogLogin_signupEvent(currentEmail, static_cast<double>(NowSeconds()), true);
        const std::string& house = done->settings.houseAccountEmail;
        if (house.empty()) {
            // An empty name would match every player who has none (social accounts without e-mail).
            GameLog().Warning("houseAccountEmail is not set; the house account is not added as a friend");
        } else {
            Data().InviteFriendsByEmail(house);
        }
        if (then) then(true);
    });
}

// Starts a chain of call-backs: the kit answers to OnFbLoginResult, which hands the token to
// FbLogin, which signs in at the backend. When this returns, the player is not signed in yet.
void FirebaseUtils::SignInWithFB() {
    Installed* installed = Get("SignInWithFB");
    if (!installed) return;
    if (!installed->socialKit.IsInitialized()) {
        // Its start is under way (InitializeFirebase): the login goes ahead once it has started.
        installed->socialLoginWaiting = true;
        GameLog().Info("Facebook login waits for the social kit to start");
        return;
    }
    installed->socialKit.LogInWithReadPermissions({"public_profile", "email"}, OnFbLoginResult);
    GameLog().Info("Facebook login permission");
}

// Reaches the backend only when the login succeeded, the kit reports a logged-in user and a token
// is present; every other path returns before FbLogin.
void FirebaseUtils::OnFbLoginResult(const Cloud::SocialLoginResult& result) {
    Installed* installed = Get("OnFbLoginResult");
    if (!installed) return;
    if (!result.error.empty()) GameLog().Warning("social login failed: " + result.error);
    // The kit keeps the token of an earlier login: a cancelled or failed one must not reuse it.
    if (!result.Ok()) return;
    const Cloud::SocialKit& kit = installed->socialKit;
    if (!kit.IsLoggedIn()) return;
    const std::optional<Cloud::SocialAccessToken> token = kit.CurrentAccessToken();
    if (!token) return;
    FbLogin(token->tokenString);
    GameLog().Info("fb accesstoken");
}

void FirebaseUtils::FbLogin(const std::string& token) {
    Installed* installed = Get("FbLogin");
    if (!installed) return;
    installed->backend.SignInWithAccessToken("facebook", token, [](const Cloud::AuthResult& result) {
        if (result.cancelled) {
            GameLog().Error("SignInWithCredentialAsync was canceled.");
            return;
        }
        if (!result.Ok() || !result.user) {
            GameLog().Error("SignInWithCredentialAsync encountered an error: " +
                            (result.error.empty() ? std::string("no user came back") : result.error));
            return;
        }
        const Cloud::BackendUser& user = *result.user;
        // When nothing is installed any more, only the session record is skipped here; AuthChange
        // makes the same check for itself.
        if (Installed* done = Get("FbLogin")) FirebaseUtilsDetail::AccountSignedIn(*done, user.id);
        GameLog().Info("User signed in successfully: " + user.displayName + " (" + user.id + ") " + user.email + " " +
                       user.photoUrl);
        AuthChange();
        CheckForFirstTime(user.id);
        DataInterface::RefreshDataInterface(user.id);
        FirebaseController::instance().SetSignInState(SignInState::Success, user.id);
        Data().SaveDeviceToken();
    });
}

// Brings `user` in line with the backend and calls SetUserActivities only when the id changes.
// With "a1" cached and "a1" current it returns early; with "a1" cached and "b2" current it stores
// the new user and calls SetUserActivities("b2").
void FirebaseUtils::AuthChange() {
    Installed* installed = Get("AuthChange");
    if (!installed) return;
    const std::optional<Cloud::BackendUser> current = installed->backend.CurrentUser();
    if (!current) {
        // With the copy cleared, the next sign-in counts as a change even if it is the same
        // account.
        user.reset();
        return;
    }
    if (user && user->id == current->id) return;
    user = current;
    Data().SetUserActivities(current->id);
}

void FirebaseUtils::SendEmailVerification(const Cloud::BackendUser&) {
    if (!Get("SendEmailVerification")) return;
    // No transport sends mail; the completion is reported as the hosted backend would.
    Engine::Runtime::Current().Completions().Post(
        [] { GameLog().Info("Please check your mail for verification link"); });
}

void FirebaseUtils::SignOut() {
    Installed* installed = Get("SignOut");
    if (!installed) return;
    GameLog().Info("Signing out.");
    // Nothing of this account may reach the next one: what it subscribed and cached ends here.
    Data().StopListening();
    // Without this reset WatchSession would still hold an account while the backend has none, take
    // the sign-out for a session that ended by itself, and call SignInAgain. The marks for unsaved
    // records go with it.
    installed->session = SessionWatch{};
    installed->backend.SignOut();
}

// `done` hears of both outcomes: directly, before this returns, when the backend is not started,
// and otherwise from the backend's call-back with the result unchanged.
void FirebaseUtils::AttachEmail(const std::string& currentPassword, const std::string& email,
                                const std::string& password, std::function<void(const Cloud::AuthResult&)> done) {
    Installed* installed = Get("AttachEmail");
    if (!installed) {
        if (done) done(Cloud::AuthResult{"the backend is not started", false, std::nullopt});
        return;
    }
    installed->backend.AttachEmail(
        currentPassword, email, password, [done = std::move(done)](const Cloud::AuthResult& result) {
            if (result.Ok() && result.user) {
                GameLog().Info("the account " + result.user->id + " signs in with its new e-mail from now on");
                FirebaseController::instance().email = result.user->email;
                // The account keeps its id, so AuthChange would not replace the cached copy; it is
                // done here, and only if `user` is still this account when the answer arrives.
                if (user && user->id == result.user->id) user = result.user;
            } else {
                GameLog().Warning("the e-mail was not attached: " + result.error);
            }
            if (done) done(result);
        });
}
