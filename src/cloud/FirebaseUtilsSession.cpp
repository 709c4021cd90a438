// The signed-in account's session over a run: renewed ahead of its end, noticed when it has
// ended by itself, and signed in again (the guest account kept on the device) or the
// player asked to; saves of the player's own record that were refused meanwhile are kept
// and made again once the account is back (ClientDatabase.h).
#include "cloud/DataInterface.h"
#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtils.h"
#include "cloud/FirebaseUtilsInstalled.h"
#include "cloud/GuestAccount.h"
#include "engine/Prefs.h"
#include "engine/Runtime.h"

using FirebaseUtilsDetail::GameLog;
using FirebaseUtilsDetail::InstalledNow;
using FirebaseUtilsDetail::NowSeconds;

namespace FirebaseUtilsDetail {

void AccountSignedIn(FirebaseUtils::Installed& installed, const std::string& userId) {
    SessionWatch& watch = installed.session;
    watch.account = userId;
    watch.nextRenewal = NowSeconds() + FirebaseUtils::RenewalSeconds;
    // The refused saves go again now; a new refusal marks them again.
    watch.unsaved = false;
    watch.unsavedTold = false;
    installed.database.SignedIn(userId);
}

void OwnSaveAnswered(bool saved) {
    FirebaseUtils::Installed* installed = InstalledNow();
    if (!installed) return;
    SessionWatch& watch = installed->session;
    if (saved) {
        watch.unsaved = false;
        watch.unsavedTold = false;
    } else {
        watch.unsaved = true;
    }
}

}  // namespace FirebaseUtilsDetail

void FirebaseUtils::WatchSession() {
    Installed* installed = InstalledNow();
    if (!installed) return;
    SessionWatch& watch = installed->session;
    const std::optional<Cloud::BackendUser> current = installed->backend.CurrentUser();
    const int64_t now = NowSeconds();
    if (current) {
        if (watch.account != current->id) {
            // Continued from an earlier run, or signed in by a flow that did not say so.
            watch.account = current->id;
            watch.nextRenewal = now + RenewalSeconds;
        } else if (now >= watch.nextRenewal) {
            watch.nextRenewal = now + RenewalSeconds;
            installed->backend.RenewSession();
        }
    } else if (watch.account) {
        GameLog().Warning("the session of " + *watch.account + " has ended and cannot be renewed");
        watch.account.reset();
        SignInAgain();
    }
    if (watch.unsaved && !watch.unsavedTold && !watch.signingInAgain) {
        watch.unsavedTold = true;
        if (!FirebaseController::SessionMessage) FirebaseController::SessionMessage = UnsavedMessage;
    }
}

bool FirebaseUtils::SignedInAs(const std::string& playerId) {
    Installed* installed = InstalledNow();
    if (!installed) return false;
    const std::optional<Cloud::BackendUser> current = installed->backend.CurrentUser();
    return current && current->id == playerId;
}

bool FirebaseUtils::SignInAgain() {
    Installed* installed = Get("SignInAgain");
    if (!installed) return false;
    Engine::Prefs& prefs = Engine::Runtime::Current().GetPrefs();
    const std::string email = prefs.GetString(GuestAccount::EmailKey);
    const std::optional<std::string> password = prefs.Protected().Get(GuestAccount::PasswordKey);
    SessionWatch& watch = installed->session;
    if (email.empty() || !password || password->empty()) {
        FirebaseController::SessionMessage = SessionEndedMessage;
        watch.unsavedTold = true;  // the message says it
        return false;
    }
    GameLog().Info("signing the guest account in again");
    watch.signingInAgain = true;
    FirebaseController::instance().email = email;
    SignIn(email, *password, [](bool signedIn) {
        Installed* done = InstalledNow();
        if (!done) return;
        done->session.signingInAgain = false;
        if (signedIn) return;
        FirebaseController::SessionMessage = SessionEndedMessage;
        done->session.unsavedTold = true;
    });
    return true;
}
