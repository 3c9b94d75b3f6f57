#include "core/instancelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace core {

InstanceLock::~InstanceLock() { release(); }

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

QString InstanceLock::lockFileOf(const QString& databasePath) {
    const QFileInfo info(databasePath);
    const QString target = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QFileInfo t(target);
    return t.absolutePath() + QDir::separator() + u'.' + t.fileName() + QStringLiteral(".lock");
}

InstanceLock::Result InstanceLock::take(const QString& databasePath) {
    release();
    const QByteArray path = QFile::encodeName(lockFileOf(databasePath));
    // flock, not fcntl: the engine's own fcntl locks on the database and this
    // one never meet, and a lock on an open file description ends with the process.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return Result::NoLockFile;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? Result::HeldElsewhere : Result::NoLockFile;
    }
    fd_ = fd;
    return Result::Taken;
}

void InstanceLock::release() {
    if (fd_ < 0) return;
    ::close(fd_);  // drops the lock
    fd_ = -1;
}

}  // namespace core
