#pragma once
// The lock that makes one running program per working database: an advisory
// lock on a file beside the working database, held for the program's life.
// The kernel drops it when the process ends, however it ends, so a crash
// leaves no stale lock.
#include <QString>

namespace core {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result { Taken, HeldElsewhere, NoLockFile };
    // Takes the lock of `databasePath` without waiting. NoLockFile: the lock
    // file cannot be made (a read-only folder), so nobody can hold it either.
    Result take(const QString& databasePath);
    bool held() const { return fd_ >= 0; }
    void release();

    // The lock file of a working database: hidden, beside the file its
    // symbolic link names, so every folder that links one file shares it.
    static QString lockFileOf(const QString& databasePath);

private:
    int fd_ = -1;
};

}  // namespace core
