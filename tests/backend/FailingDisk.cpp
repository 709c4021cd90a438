/*
 * Registers a VFS with SQLite that passes calls on to the previous default one, except that writes
 * and syncs of a WAL file can be made to return a chosen error code. SQLite calls Open, which
 * opens the real file in the memory behind the wrapper and installs the `methods` table, and later
 * calls on that file go through this table. The codes are static and looked up on each write or
 * sync, so they also reach files that are already open. The constructor has to run before a
 * database is opened, because a connection picks its VFS when it opens.
 */
#include "FailingDisk.h"

#include <sqlite3.h>

#include <cstring>

// Zero means no failure, which works because SQLITE_OK is 0 and so is no error to inject. Atomic,
// so one thread can set a code while another is writing.
std::atomic<int> FailingDisk::writeFailure{0};
std::atomic<int> FailingDisk::flushFailure{0};

namespace {

sqlite3_vfs* real = nullptr;
// Static storage, because SQLite keeps the pointer it is given at registration instead of copying
// the struct.
sqlite3_vfs failing;

// The wrapped file first, SQLite's own after it.
struct File {
    // Has to stay the first member: SQLite hands back a pointer to it, and Of casts that pointer
    // to the whole File.
    sqlite3_file base;
    bool wal;
    // The real file starts right behind this struct. That memory exists only because szOsFile asks
    // SQLite for both sizes together.
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* Of(sqlite3_file* file) { return reinterpret_cast<File*>(file); }

int Close(sqlite3_file* file) { return Of(file)->Real()->pMethods->xClose(Of(file)->Real()); }
int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    return Of(file)->Real()->pMethods->xRead(Of(file)->Real(), data, amount, offset);
}
int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    // Nothing reaches the real file when a code is set. Writes to the main database file still go
    // through, so only the log breaks.
    if (Of(file)->wal && FailingDisk::writeFailure != 0) return FailingDisk::writeFailure;
    return Of(file)->Real()->pMethods->xWrite(Of(file)->Real(), data, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return Of(file)->Real()->pMethods->xTruncate(Of(file)->Real(), size);
}
int Sync(sqlite3_file* file, int flags) {
    // The sync is skipped, but bytes written earlier have already gone to the real file, so a
    // failed flush can leave them there.
    if (Of(file)->wal && FailingDisk::flushFailure != 0) return FailingDisk::flushFailure;
    return Of(file)->Real()->pMethods->xSync(Of(file)->Real(), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Of(file)->Real()->pMethods->xFileSize(Of(file)->Real(), size);
}
int Lock(sqlite3_file* file, int level) { return Of(file)->Real()->pMethods->xLock(Of(file)->Real(), level); }
int Unlock(sqlite3_file* file, int level) { return Of(file)->Real()->pMethods->xUnlock(Of(file)->Real(), level); }
int CheckReservedLock(sqlite3_file* file, int* out) {
    return Of(file)->Real()->pMethods->xCheckReservedLock(Of(file)->Real(), out);
}
int FileControl(sqlite3_file* file, int op, void* argument) {
    return Of(file)->Real()->pMethods->xFileControl(Of(file)->Real(), op, argument);
}
int SectorSize(sqlite3_file* file) { return Of(file)->Real()->pMethods->xSectorSize(Of(file)->Real()); }
int DeviceCharacteristics(sqlite3_file* file) {
    return Of(file)->Real()->pMethods->xDeviceCharacteristics(Of(file)->Real());
}
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    return Of(file)->Real()->pMethods->xShmMap(Of(file)->Real(), page, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
    return Of(file)->Real()->pMethods->xShmLock(Of(file)->Real(), offset, count, flags);
}
void ShmBarrier(sqlite3_file* file) { Of(file)->Real()->pMethods->xShmBarrier(Of(file)->Real()); }
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return Of(file)->Real()->pMethods->xShmUnmap(Of(file)->Real(), deleteFlag);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return Of(file)->Real()->pMethods->xFetch(Of(file)->Real(), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return Of(file)->Real()->pMethods->xUnfetch(Of(file)->Real(), offset, page);
}

// The order is that of sqlite3_io_methods. Version 3 tells SQLite that the Shm functions, which
// WAL mode uses, and Fetch and Unfetch are present.
const sqlite3_io_methods methods = {3,
                                    Close,
                                    Read,
                                    Write,
                                    Truncate,
                                    Sync,
                                    FileSize,
                                    Lock,
                                    Unlock,
                                    CheckReservedLock,
                                    FileControl,
                                    SectorSize,
                                    DeviceCharacteristics,
                                    ShmMap,
                                    ShmLock,
                                    ShmBarrier,
                                    ShmUnmap,
                                    Fetch,
                                    Unfetch};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    File* wrapped = Of(file);
    // SQLite calls xClose after a failed open too if pMethods is set, so it stays null until there
    // is a real file to close.
    wrapped->base.pMethods = nullptr;
    // The real VFS gets itself as first argument, here and in the functions below, since it may
    // look up its own data there.
    const int rc = real->xOpen(real, name, wrapped->Real(), flags, outFlags);
    if (wrapped->Real()->pMethods == nullptr) return rc;
    // Closed through the wrapper from now on, even when opening failed.
    wrapped->wal = (flags & SQLITE_OPEN_WAL) != 0;
    wrapped->base.pMethods = &methods;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) { return real->xDelete(real, name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return real->xAccess(real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return real->xFullPathname(real, name, size, out);
}
int Randomness(sqlite3_vfs*, int size, char* out) { return real->xRandomness(real, size, out); }
int Sleep(sqlite3_vfs*, int microseconds) { return real->xSleep(real, microseconds); }
int CurrentTime(sqlite3_vfs*, double* out) { return real->xCurrentTime(real, out); }
int LastError(sqlite3_vfs*, int size, char* out) { return real->xGetLastError(real, size, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return real->xCurrentTimeInt64(real, out); }

}  // namespace

FailingDisk::FailingDisk() {
    Heal();
    // Asked before `failing` is registered, or it would find itself. For the same reason only one
    // instance may live at a time: a second would take `failing` for the real one and forward to
    // itself without end.
    real = sqlite3_vfs_find(nullptr);
    std::memset(&failing, 0, sizeof failing);
    failing.iVersion = 2;
    // Room for both files: where File takes 16 bytes and the real file 120, SQLite allocates 136.
    failing.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    failing.mxPathname = real->mxPathname;
    failing.zName = "failing-disk";
    failing.xOpen = Open;
    failing.xDelete = Delete;
    failing.xAccess = Access;
    failing.xFullPathname = FullPathname;
    failing.xRandomness = Randomness;
    failing.xSleep = Sleep;
    failing.xCurrentTime = CurrentTime;
    failing.xGetLastError = LastError;
    failing.xCurrentTimeInt64 = CurrentTimeInt64;
    sqlite3_vfs_register(&failing, 1);
}

FailingDisk::~FailingDisk() {
    Heal();
    // A connection still open keeps working, since `failing`, `methods` and `real` are static, and
    // Heal has turned it into a plain pass-through.
    sqlite3_vfs_unregister(&failing);
    sqlite3_vfs_register(real, 1);
}
