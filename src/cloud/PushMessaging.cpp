/*
 * Passes the caller's handlers to the backend, once per object; a null token or error handler is
 * skipped.
 */
#include "cloud/PushMessaging.h"

namespace Cloud {

void PushMessaging::Start(TokenHandler onToken, MessageHandler onMessage, ErrorHandler onError) {
    if (started) return;
    started = true;
    // Set before registering, so the handler is in place when messages can start.
    backend.SetMessageHandler(std::move(onMessage));
    backend.RegisterInstallation(
        [onToken = std::move(onToken), onError = std::move(onError)](const TokenResult& result) {
            if (!result.Ok()) {
                if (onError) onError(result.error);
                return;
            }
            if (onToken) onToken(result.token);
        });
}

}  // namespace Cloud
