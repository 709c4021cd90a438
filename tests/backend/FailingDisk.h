#pragma once
// A disk that fails on demand: SQLite's own file system, wrapped and made the default while
// an instance lives, so a core opened meanwhile stores through it. Writes to or flushes of a
// WAL file fail with the code given once it is told to (SQLITE_IOERR_WRITE, SQLITE_FULL, ...).
#include <atomic>

class FailingDisk {
public:
    FailingDisk();
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    void FailWalWrites(int code) { writeFailure = code; }
    void FailWalFlushes(int code) { flushFailure = code; }
    void Heal() {
        writeFailure = 0;
        flushFailure = 0;
    }

    static std::atomic<int> writeFailure;
    static std::atomic<int> flushFailure;
};
