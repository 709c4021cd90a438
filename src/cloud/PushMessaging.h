#pragma once
// Push messages through the backend's push registrations: Start registers this
// installation; its token arrives later, and every message queued for the token is
// handed to the message handler. Frame thread only.
#include <functional>
#include <string>

#include "cloud/Backend.h"

namespace Cloud {

class PushMessaging {
public:
    using TokenHandler = std::function<void(const std::string& token)>;
    using MessageHandler = std::function<void(const PushMessage& message)>;
    using ErrorHandler = std::function<void(const std::string& error)>;

    explicit PushMessaging(Backend& backend) : backend(backend) {}

    // Later calls add nothing: one registration per run.
    void Start(TokenHandler onToken, MessageHandler onMessage, ErrorHandler onError);
    bool Started() const { return started; }

private:
    Backend& backend;
    bool started = false;
};

}  // namespace Cloud
