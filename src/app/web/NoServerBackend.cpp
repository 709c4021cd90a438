/*
 * Answers each request that has a callback with a failed result, whatever its arguments. The
 * requests all go through Fail, which posts the callback to the completion queue instead of
 * calling it at once, so a caller never sees its callback run inside its own request.
 */
#include "app/web/NoServerBackend.h"

#include "engine/CompletionQueue.h"

namespace Web {

template <class R>
void NoServerBackend::Fail(Done<R> done) {
    // Set may be called without a callback, and calling an empty one would throw.
    if (!done) return;
    // The closure holds its own share of the flag, which the destructor sets to false, so a
    // callback still queued when the backend is destroyed is dropped.
    queue.Post([alive = alive, done = std::move(done)] {
        if (!*alive) return;
        R result;
        result.error = Unreachable;
        done(result);
    });
}

void NoServerBackend::CreateAccount(const std::string&, const std::string&, Done<Cloud::AuthResult> done) {
    Fail(std::move(done));
}

void NoServerBackend::SignIn(const std::string&, const std::string&, Done<Cloud::AuthResult> done) {
    Fail(std::move(done));
}

void NoServerBackend::SignInWithAccessToken(const std::string&, const std::string&, Done<Cloud::AuthResult> done) {
    Fail(std::move(done));
}

void NoServerBackend::AttachEmail(const std::string&, const std::string&, const std::string&,
                                  Done<Cloud::AuthResult> done) {
    Fail(std::move(done));
}

void NoServerBackend::Set(const std::string&, const std::string&, Done<Cloud::BackendStatus> done) {
    Fail(std::move(done));
}

void NoServerBackend::GetOnce(const std::string&, Done<Cloud::ValueResult> done) { Fail(std::move(done)); }

Cloud::Backend::SubscriptionId NoServerBackend::Subscribe(const std::string&, Done<Cloud::ValueResult> onValue) {
    Fail(std::move(onValue));
    // Ids count up from 1, so each subscription gets its own, though its callback hears only the
    // one failure.
    return nextSubscription++;
}

void NoServerBackend::QueryChildKeysEqual(const std::string&, const std::string&, const std::string&,
                                          Done<Cloud::KeysResult> done) {
    Fail(std::move(done));
}

void NoServerBackend::Upload(const std::string&, const std::string&, Done<Cloud::AddressResult> done) {
    Fail(std::move(done));
}

void NoServerBackend::GetDownloadAddress(const std::string&, Done<Cloud::AddressResult> done) { Fail(std::move(done)); }

void NoServerBackend::RegisterInstallation(Done<Cloud::TokenResult> done) { Fail(std::move(done)); }

}  // namespace Web
