/*
 * Plays a social login without a network: the outcome is worked out from the configured identity
 * in a task on the completion queue, so the caller gets its result later. ActivateApp and logins
 * need Init's queued task to have run first; app events go to the backend without that check.
 */
#include "cloud/DevSocialKit.h"

#include "engine/CompletionQueue.h"
#include "engine/Log.h"

namespace Cloud {

DevSocialKit::DevSocialKit(DevSocialKitOptions options, Backend& backend, Engine::CompletionQueue& queue,
                           Engine::Log& log)
    : options(std::move(options)), backend(backend), queue(queue), log(log) {}

DevSocialKit::~DevSocialKit() { *alive = false; }

void DevSocialKit::Later(std::function<void()> task) {
    // The task holds its own share of the flag and so can outlive the kit: once the destructor has
    // set it to false, a task still queued does nothing instead of using a dead `this`.
    queue.Post([alive = alive, task = std::move(task)] {
        if (*alive) task();
    });
}

void DevSocialKit::Init(InitDelegate onInitComplete, HideDelegate onHideUnity) {
    // An empty handler leaves the one from an earlier Init in place.
    if (onHideUnity) onHide = std::move(onHideUnity);
    Later([this, onInitComplete = std::move(onInitComplete)] {
        initialized = true;
        if (onInitComplete) onInitComplete();
    });
}

void DevSocialKit::ActivateApp() {
    if (!initialized) {
        log.Warning("social kit: ActivateApp before Init has finished; call it from the init callback");
        return;
    }
    ++activations;
    backend.LogEvent("fb_mobile_activate_app", 1.0, {});
}

void DevSocialKit::LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginDelegate callback) {
    if (!initialized) {
        Later([callback = std::move(callback)] {
            if (callback) callback(SocialLoginResult{false, "the social kit is not initialised; call Init first"});
        });
        return;
    }
    if (onHide) onHide(false);
    Later([this, permissions, callback = std::move(callback)] {
        SocialLoginResult result;
        // Read when the queued task runs, so a SetIdentity made after the request still decides
        // this login.
        const std::optional<std::string>& identity = options.identity;
        if (!identity) {
            result.error =
                "no development social identity: set socialIdentity in config/settings.json or pass "
                "--social-identity EMAIL";
        } else if (*identity == "cancel") {
            result.cancelled = true;
        } else {
            const std::string& email = *identity;
            const std::string subject = "dev:" + email;
            // With the "@" at index 3 the name is the first three characters; with no "@", find
            // returns npos and substr keeps the whole text.
            const std::string displayName = email.substr(0, email.find('@'));
            const std::string issued =
                options.issueToken ? options.issueToken("facebook", subject, email, displayName) : "";
            if (issued.empty()) {
                result.error = "the backend accepts no development social tokens; use the local backend";
            } else {
                // The one place that sets the token: a cancelled or failed login keeps the token
                // of an earlier one.
                token = SocialAccessToken{issued, subject, permissions};
            }
        }
        // Uncovers the game before the result is handed over, after a failure or cancel too;
        // otherwise FirebaseUtils::OnHideUnity would have left game time stopped.
        if (onHide) onHide(true);
        if (callback) callback(result);
    });
}

void DevSocialKit::LogAppEvent(const std::string& name, std::optional<double> valueToSum, const EventParams& params) {
    backend.LogEvent(name, valueToSum.value_or(0.0), params);
}

}  // namespace Cloud
