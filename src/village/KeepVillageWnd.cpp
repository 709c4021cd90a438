/*
 * Attaches a chosen e-mail and password to the guest account stored on the device. BtnKeepVillage
 * checks the typed input and the stored guest credentials, then hands the request to FirebaseUtils
 * with a callback. The callback turns a failure into a tip, or passes success to Kept, which
 * forgets the stored credentials, renames the player where that fits and closes the window. The
 * busy flag is held from the request to its answer, so a second press meanwhile gets just a tip.
 */
#include "village/KeepVillageWnd.h"

#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtils.h"
#include "cloud/GuestAccount.h"
#include "common/Utf8.h"
#include "engine/GameLog.h"
#include "engine/Handles.h"
#include "engine/InputField.h"
#include "engine/Prefs.h"
#include "engine/Runtime.h"
#include "framework/RFrameWork.h"
#include "village/GameRoot.h"
#include "village/PlayerInfoWnd.h"

namespace {

void Tip(const std::string& text) { Lumenkit::RFrameWork::Instance()->AddTips(text); }

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Text of nothing but whitespace ends here, as substr would throw on npos. Otherwise " a@b "
    // has first 1 and last 3, so 3 characters are kept.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string KeepVillageWnd::KeptTip(const std::string& email) {
    return "Your village is kept. Sign in with " + email + " from now on.";
}

void KeepVillageWnd::OpenWnd() {
    Show();
    if (emailField) emailField->ActivateInputField();
}

void KeepVillageWnd::OnDisable() {
    // When the node itself is leaving, the field may already be gone, so it is not touched.
    if (GetNode()->IsLeaving()) return;
    // The typed password stays nowhere once the window is closed.
    if (passwordField) passwordField->SetTextWithoutNotify("");
}

void KeepVillageWnd::BtnKeepVillage() {
    if (busy) return Tip(WaitTip);
    const std::string email = emailField ? Trimmed(emailField->GetText()) : "";
    // The password is taken as typed: a space at either end belongs to it, unlike in the e-mail.
    const std::string password = passwordField ? passwordField->GetText() : "";
    if (email.empty() || email.find('@') == std::string::npos) return Tip(NoEmailTip);
    if (Common::Utf8Length(password) < 6) return Tip(ShortPasswordTip);
    Engine::Prefs& prefs = GetRuntime().GetPrefs();
    const std::string guestEmail = prefs.GetString(GuestAccount::EmailKey);
    const std::optional<std::string> guestPassword = prefs.Protected().Get(GuestAccount::PasswordKey);
    if (guestEmail.empty() || !guestPassword || guestPassword->empty()) return Tip(NoGuestTip);
    busy = true;
    // The window can be destroyed before the answer comes, so the callback holds a reference that
    // then yields null instead of a bare this.
    Engine::ComponentRef<KeepVillageWnd> self = this;
    FirebaseUtils::AttachEmail(*guestPassword, email, password, [self, guestEmail](const Cloud::AuthResult& result) {
        KeepVillageWnd* window = self.Get();
        // Cleared before the outcome is looked at, so that the player can try again after a
        // failure.
        if (window) window->busy = false;
        if (!result.Ok() || !result.user) {
            if (result.error == Cloud::Backend::EmailTakenError) return Tip(TakenTip);
            return Tip("Your village could not be kept: " + result.error);
        }
        if (window) {
            window->Kept(guestEmail, result.user->email);
        } else {
            Engine::GameLog().Warning("KeepVillageWnd: the window went away before the e-mail was attached");
        }
    });
}

void KeepVillageWnd::Kept(const std::string& guestEmail, const std::string& email) {
    Engine::Prefs& prefs = GetRuntime().GetPrefs();
    prefs.DeleteKey(GuestAccount::EmailKey);
    prefs.Protected().Delete(GuestAccount::PasswordKey);
    const std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData();
    // A name the player never chose gives way to the e-mail, which friends search by.
    if (record && (record->playerName == guestEmail || GuestAccount::IsDefaultName(record->playerName.value_or("")))) {
        if (GameRoot* root = GameRoot::instance()) root->ResetPlayerName(email);
    }
    Engine::GameLog().Info("the guest's village is kept under " + email);
    // OpenWnd reads the record again, so it has to come after the rename.
    if (profile && profile->GetNode()->ActiveSelf()) profile->OpenWnd();
    // OnDisable empties just the password; the e-mail is cleared here, on success, and stays typed
    // after a failed attempt.
    if (emailField) emailField->SetTextWithoutNotify("");
    Hide();
    Tip(KeptTip(email));
}
