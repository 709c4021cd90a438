/*
 * Turns the game's settings into options for the browser transport and opens it, passing a failure
 * on as a null result with a readable message.
 */
#include "app/web/PageBackend.h"

#include "cloud/BrowserBackend.h"
#include "cloud/GameSettings.h"

namespace Web {

std::unique_ptr<Cloud::Backend> OpenPageBackend(const GameSettings& settings,
                                                const std::filesystem::path& profileFolder,
                                                Engine::CompletionQueue& queue, Engine::Log& log, std::string& error) {
    Cloud::BrowserBackendOptions options;
    options.profileFolder = profileFolder;
    options.installationId = "browser";
    options.bucket = settings.MyStorageBucket;
    if (options.bucket.starts_with("gs://")) options.bucket.erase(0, 5);
    while (options.bucket.ends_with('/')) options.bucket.pop_back();
    std::unique_ptr<Cloud::Backend> backend = Cloud::BrowserBackend::Open(std::move(options), queue, log, error);
    // The reason from Open is kept behind the prefix, so the caller can show `error` as it is.
    if (!backend) error = "cannot reach the game's server: " + error;
    return backend;
}

}  // namespace Web
