// Push registration and messages, analytics events, the backend's dependency check.
#include "cloud/DataInterface.h"
#include "cloud/DeviceInfo.h"
#include "cloud/FirebaseUtils.h"
#include "cloud/FirebaseUtilsInstalled.h"
#include "engine/Log.h"

using FirebaseUtilsDetail::GameLog;

namespace {

// A push token is a credential: the log tells only whether one arrived, by its length.
std::string Redacted(const std::string& token) { return "(" + std::to_string(token.size()) + " characters)"; }

}  // namespace

// Registers three call-backs: the token and the messages go to the two methods below, a failed
// registration only to the log.
void FirebaseUtils::TokenStart() {
    Installed* installed = Get("TokenStart");
    if (!installed) return;
    installed->push.Start(OnTokenReceived, OnMessageReceived,
                          [](const std::string& error) { GameLog().Error("push registration failed: " + error); });
}

// Keeps the token in the DataInterface, which Data() starts if need be. A token of 163 characters
// is logged as "(163 characters)".
void FirebaseUtils::OnTokenReceived(const std::string& token) {
    GameLog().Info("Received Registration Token: " + Redacted(token));
    FirebaseUtilsDetail::Data().deviceTokenString = token;
}

void FirebaseUtils::OnMessageReceived(const Cloud::PushMessage& message) {
    Engine::Log& log = GameLog();
    log.Info("Received a new message from: " + message.from);
    log.Info("Received a new message");
    // The notification part is optional, and so is the channel id inside it; a message that
    // carries only data skips this block and is still logged below.
    if (message.notification) {
        log.Info("title: " + message.notification->title);
        log.Info("body: " + message.notification->body);
        if (message.notification->androidChannelId) {
            log.Info("android channel_id: " + *message.notification->androidChannelId);
        }
    }
    if (!message.from.empty()) log.Info("from: " + message.from);
    if (!message.link.empty()) log.Info("link: " + message.link);
    if (!message.data.empty()) {
        log.Info("data:");
        for (const auto& [key, value] : message.data) log.Info("  " + key + ": " + value);
    }
}

// Sign-up and sign-in share one event name, and `is_login` tells them apart: SignUp passes false,
// SignIn true. The cast drops the fraction, so 1700000000.0 is sent as "1700000000";
// std::to_string on the double would append ".000000".
void FirebaseUtils::LogLogin_signupEvent(const std::string& email, double datetime, bool is_login) {
    Installed* installed = Get("LogLogin_signupEvent");
    if (!installed) return;
    GameLog().Info("custom facebook events");
    installed->socialKit.LogAppEvent(
        "fb_mobile_complete_registration", 1.0,
        {{"email", email}, {"datetime", std::to_string(static_cast<int64_t>(datetime))}, {"is_login", is_login}});
}

void FirebaseUtils::FacebookSpinEvent(const std::string& playerId, const std::string& email) {
    Installed* installed = Get("FacebookSpinEvent");
    if (!installed) return;
    GameLog().Info("custom facebook events");
    installed->socialKit.LogAppEvent(
        "spin_event", 1.0, {{"email", email}, {"playerId", playerId}, {"system", Cloud::OperatingSystemDescription()}});
}

// The outcome is sent as the integer 1 or 0, whereas LogLogin_signupEvent passes its flag as a
// bool.
void FirebaseUtils::LogCompleteTutorialEvent(bool success) {
    Installed* installed = Get("LogCompleteTutorialEvent");
    if (!installed) return;
    const std::string system = Cloud::OperatingSystemDescription();
    GameLog().Info(system);
    installed->socialKit.LogAppEvent("fb_mobile_tutorial_completion", 1.0,
                                     {{"Content", system}, {"fb_success", int64_t{success ? 1 : 0}}});
}

// Sets nothing up: it only checks that Install has run, and logs an error if not. TokenStart does
// the registration.
void FirebaseUtils::FirerbaseNotificationInit() {
    // Our transports carry everything they need; only a missing one is unavailable.
    if (!Get("FirerbaseNotificationInit")) {
        GameLog().Error("Could not resolve all Firebase dependencies: UnavailableOther");
        return;
    }
}
