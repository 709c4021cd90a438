/*
 * Writes a whole file through a temporary neighbour. WriteFileAtomically creates it, fills and
 * syncs it, gives it the target's name by rename or link, then syncs the folder through
 * SyncFolder. Each step that fails ends the call with an error text built from errno, which is
 * saved before clean-up calls can overwrite it.
 */
#include "common/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <system_error>

namespace Common {
namespace {

std::string ErrnoText(int code) { return std::generic_category().message(code); }

// Kept in the target's own folder because rename() and link() work only within one file system.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
    std::random_device entropy;
    auto name = target.filename();
    name += ".tmp-" + std::to_string(entropy()) + std::to_string(::getpid());
    return target.parent_path() / name;
}

bool WriteAll(int fd, std::string_view bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // A signal before any byte was written is no failure; the same write is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // write() may take only part of the bytes, so the next round continues behind them.
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool SyncFolder(const std::filesystem::path& folder) {
    // A bare file name such as "save.json" has an empty parent path, which means the current
    // folder.
    const auto path = folder.empty() ? std::filesystem::path(".") : folder;
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const bool synced = ::fsync(dir) == 0;
    const int savedErrno = errno;
    ::close(dir);
    errno = savedErrno;  // the caller's message names the fsync's fault, not the close's
    return synced;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::string& error,
                         AtomicWriteOptions options) {
    const auto temporary = TemporaryBeside(target);
    // O_EXCL makes a name that is already taken an error instead of writing into another writer's
    // temporary file.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options.mode);
    if (fd < 0) {
        error = "cannot write " + temporary.string() + ": " + ErrnoText(errno);
        return false;
    }
    // Synced before it takes the target's name; otherwise a crash could leave that name on missing
    // data.
    const bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(temporary.c_str());
        error = "cannot write " + temporary.string() + ": " + ErrnoText(savedErrno) + " (disk full?)";
        return false;
    }
    int placed;
    if (options.exclusive) {
        // link() fails when the target exists, so a concurrent writer is never replaced.
        placed = ::link(temporary.c_str(), target.c_str());
        const int linkErrno = errno;
        ::unlink(temporary.c_str());
        errno = linkErrno;
    } else {
        placed = ::rename(temporary.c_str(), target.c_str());
    }
    if (placed != 0) {
        const int placeErrno = errno;
        // The exclusive branch has already removed its temporary name.
        if (!options.exclusive) ::unlink(temporary.c_str());
        error = "cannot put " + target.string() + " in place: " + ErrnoText(placeErrno);
        return false;
    }
    if (!SyncFolder(target.parent_path())) {
        error = "cannot sync the folder of " + target.string() + ": " + ErrnoText(errno);
        return false;
    }
    return true;
}

}  // namespace Common
