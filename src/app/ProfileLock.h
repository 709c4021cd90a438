#pragma once
// One game process per profile folder: the preferences, the local database and the kept
// session are not shared safely (a refresh token works once; the process that loses the
// race would end the session of the other). Held until the object goes, or the process ends.
#include <filesystem>
#include <memory>
#include <string>

namespace App {

class ProfileLock {
public:
    // None, with `error` saying why, when another process holds the profile or the lock file
    // cannot be made.
    static std::unique_ptr<ProfileLock> Acquire(const std::filesystem::path& profileFolder, std::string& error);
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    static constexpr const char* FileName = "lock";

private:
    explicit ProfileLock(int descriptor) : descriptor(descriptor) {}
    int descriptor;
};

}  // namespace App
