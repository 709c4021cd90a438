#pragma once
// Internal to FirebaseUtils: what Install put in place, shared by its source files.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cloud/ClientDatabase.h"
#include "cloud/FirebaseUtils.h"
#include "cloud/PushMessaging.h"
#include "engine/GameLog.h"

class DataInterface;

// What the bridge knows of the signed-in account's session (FirebaseUtilsSession.cpp).
struct SessionWatch {
    std::optional<std::string> account;  // the account last seen signed in
    int64_t nextRenewal = 0;
    bool signingInAgain = false;  // a guest sign-in after the session ended is under way
    bool unsaved = false;         // the player's own record was refused and waits
    bool unsavedTold = false;
};

struct FirebaseUtils::Installed {
    Cloud::Backend& backend;
    Cloud::SocialKit& socialKit;
    GameSettings settings;
    Cloud::ClientDatabase database;
    Cloud::PushMessaging push;
    SessionWatch session;
    bool socialLoginWaiting = false;  // pressed before the kit had started
};

namespace FirebaseUtilsDetail {
using Engine::GameLog;
int64_t NowSeconds();
// The started DataInterface (started here when it was not).
DataInterface& Data();
// What Install put in place; null before Install or after Uninstall, with nothing logged.
FirebaseUtils::Installed* InstalledNow();
// A sign-in has succeeded: what was refused while the account was away is made again.
void AccountSignedIn(FirebaseUtils::Installed& installed, const std::string& userId);
// The answer to a save of the player's own record.
void OwnSaveAnswered(bool saved);
}  // namespace FirebaseUtilsDetail
