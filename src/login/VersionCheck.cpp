/*
 * Waking settles the device's stored version and then asks the database for its own. The answer
 * lands in the shared FirebaseController::appVersion, which Update polls each frame until it is
 * filled. The clearing has to come before the comparison, which reads the version text stored
 * there.
 */
#include "login/VersionCheck.h"

#include <algorithm>
#include <cctype>

#include "cloud/DataInterface.h"
#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtils.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Runtime.h"

namespace {

// True for an empty text too, as all_of holds over no characters. Taking unsigned char keeps
// isspace defined for bytes above 127.
bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

void VersionCheck::Awake() {
    LocalStorageClear();
    AppVersionCheck();
}

void VersionCheck::Update() {
    if (!waitingForVersion || !FirebaseController::appVersion) return;
    waitingForVersion = false;
    CheckVersion();
}

void VersionCheck::LocalStorageClear() {
    Engine::Runtime& runtime = GetRuntime();
    Engine::Prefs& prefs = runtime.GetPrefs();
    const std::string installed = runtime.GetApp().Version();
    const std::string stored = prefs.GetString(VersionKey);
    if (!Blank(stored) && stored == installed) return;
    // The version is written after the wipe, which would otherwise take it along and make the next
    // launch clear again.
    prefs.DeleteAll();
    prefs.SetString(VersionKey, installed);
}

void VersionCheck::AppVersionCheck() {
    // A text from an earlier read (the login scene loaded again) is not this read's answer.
    FirebaseController::appVersion.reset();
    waitingForVersion = true;
    DataInterface::AppVersionCheck();
}

void VersionCheck::CheckVersion() {
    // Nothing announced yet: there is nothing to compare with.
    if (!FirebaseController::appVersion) return;
    // Any difference counts, an older announcement included: stored "1.2" against announced "1.1"
    // shows the panel too.
    if (GetRuntime().GetPrefs().GetString(VersionKey) == *FirebaseController::appVersion) return;
    if (updateApp) updateApp->SetActive(true);
    GetRuntime().GetLog().Info("update your app");
}

void VersionCheck::UpdateApplink() {
    stringInput = FirebaseUtils::Settings().storePageLink;
    Engine::App& app = GetRuntime().GetApp();
    app.OpenURL(stringInput);
    app.Quit();
}
