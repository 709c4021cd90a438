/*
 * Checks that a backend with no server fails its requests through the completion queue and not
 * inside the call itself. A request leaves its callback uncalled until RunPending, which then
 * gives out the answers in the order of the calls. The queue is made before the backend and
 * outlives it, and a backend destroyed before the queue runs answers nothing.
 */
#include "app/web/NoServerBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CompletionQueue.h"

namespace Web {
namespace {

// Every request of a page without a server ends, later and in order, with the same error:
// a game waiting on one never waits for ever.
TEST(NoServerBackendTest, EveryRequestEndsLaterWithTheError) {
    Engine::CompletionQueue queue;
    NoServerBackend backend(queue);
    std::vector<std::string> answers;
    // A generic callback, so one helper fits whichever result type a request answers with, as long
    // as it has an error field. The label is captured by value, because the parameter is gone by
    // the time the queue runs.
    auto note = [&answers](const char* what) {
        return [&answers, what](const auto& result) { answers.push_back(std::string(what) + ": " + result.error); };
    };
    backend.SignIn("ann@example.com", "pw-123456", note("sign in"));
    backend.CreateAccount("ann@example.com", "pw-123456", note("create"));
    backend.SignInWithAccessToken("facebook", "token", note("social"));
    backend.AttachEmail("old", "ann@example.com", "pw-123456", note("attach"));
    backend.Set("PlayerData/u1", "{}", note("set"));
    backend.GetOnce("Version", note("get"));
    backend.Subscribe("PlayerData/u1", note("subscribe"));
    backend.QueryChildKeysEqual("PlayerData", "playerName", "ann", note("query"));
    backend.Upload("file:///tmp/a.png", "a.png", note("upload"));
    backend.GetDownloadAddress("a.png", note("address"));
    backend.RegisterInstallation(note("push"));
    backend.Set("PlayerData/u1", "{}");  // nobody waits on this one
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(backend.CurrentUser());

    queue.RunPending();
    const std::string error = NoServerBackend::Unreachable;
    EXPECT_EQ(answers,
              (std::vector<std::string>{"sign in: " + error, "create: " + error, "social: " + error, "attach: " + error,
                                        "set: " + error, "get: " + error, "subscribe: " + error, "query: " + error,
                                        "upload: " + error, "address: " + error, "push: " + error}));
}

TEST(NoServerBackendTest, AnswersOfAGoneBackendAreDropped) {
    Engine::CompletionQueue queue;
    int answered = 0;
    {
        NoServerBackend backend(queue);
        backend.GetOnce("Version", [&answered](const Cloud::ValueResult&) { ++answered; });
    }
    // The backend is already destroyed here; an answer still delivered would raise the count to 1.
    queue.RunPending();
    EXPECT_EQ(answered, 0);
}

}  // namespace
}  // namespace Web
