#pragma once
// How a client of the backend's REST protocol (RestClient.h) reaches its server and keeps
// what must outlive a run.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace Cloud {

struct RestClientOptions {
    std::string address;                  // "http://127.0.0.1:8080", without a trailing '/'
    std::filesystem::path profileFolder;  // the kept session and the unsent writes; empty: memory only
    std::string bucket;                   // the storage bucket's name, without "gs://"
    std::string installationId = "rest";
    std::chrono::milliseconds streamSilence{30000};
    std::chrono::milliseconds requestTimeout{30000};
    std::chrono::milliseconds firstRetry{250};
    std::chrono::milliseconds longestRetry{30000};
    // Subscriptions read as event streams at once; 0: all. The others are read every
    // `pollInterval` until a stream closes and leaves them room.
    size_t streamLimit = 0;
    std::chrono::milliseconds pollInterval{5000};
};

}  // namespace Cloud
