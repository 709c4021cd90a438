#pragma once
// Internal to FirebaseUtils: what Install put in place, shared by its source files.
#include <memory>

#include "cloud/ClientDatabase.h"
#include "cloud/FirebaseUtils.h"
#include "cloud/PushMessaging.h"
#include "engine/GameLog.h"

class DataInterface;

struct FirebaseUtils::Installed {
    Cloud::Backend& backend;
    Cloud::SocialKit& socialKit;
    GameSettings settings;
    Cloud::ClientDatabase database;
    Cloud::PushMessaging push;
};

namespace FirebaseUtilsDetail {
using Engine::GameLog;
int64_t NowSeconds();
// The started DataInterface (started here when it was not).
DataInterface& Data();
}  // namespace FirebaseUtilsDetail
