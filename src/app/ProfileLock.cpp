/*
 * Lets one process at a time hold a profile folder: acquiring opens a file in it, takes an
 * exclusive lock without waiting, and hands the descriptor to the object whose destructor closes
 * it.
 */
#include "app/ProfileLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <system_error>

namespace App {

std::unique_ptr<ProfileLock> ProfileLock::Acquire(const std::filesystem::path& profileFolder, std::string& error) {
    const std::filesystem::path file = profileFolder / FileName;
    // Close-on-exec keeps a started program from inheriting the descriptor, and with it the lock.
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        error = "cannot open " + file.string() + ": " + std::generic_category().message(errno);
        return nullptr;
    }
    // The kernel drops the lock with the process, so a crashed game leaves nothing stale.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may change errno.
        const int why = errno;
        ::close(descriptor);
        error = why == EWOULDBLOCK
                    ? "the profile " + profileFolder.string() +
                          " is in use by another mealvillage; quit that one first, or pass another --profile"
                    : "cannot lock " + file.string() + ": " + std::generic_category().message(why);
        return nullptr;
    }
    return std::unique_ptr<ProfileLock>(new ProfileLock(descriptor));
}

// Closing frees the lock; the file stays, as its presence alone blocks nobody.
ProfileLock::~ProfileLock() { ::close(descriptor); }

}  // namespace App
