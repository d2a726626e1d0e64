#include "platform/os/instancelock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalnor::platform {

struct InstanceLock::Held {
    int runtimeFd = -1;
    int privateFd = -1;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        for (const int fd : {runtimeFd, privateFd}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
};

namespace {

enum class Outcome { Held, OtherCopy, CannotLock, OutOfDescriptors };

QString lockPathIn(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(kLockFileName));
}

bool outOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

// The lock file in folder, opened (made when missing) and locked with the kernel's lock, which
// goes with the process however it ends: whoever holds it is the running copy. The file itself
// is never removed, so there is nothing to take over and no moment where two copies could each
// hold a file of their own. Never waited on: not following a link, not blocking on a pipe, and
// only a regular file of this user's counts.
Outcome lockIn(const QString& folder, int& held) {
    const QByteArray path = QFile::encodeName(lockPathIn(folder));
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        // A read-only folder or file: a lock file already there takes the lock all the same.
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return outOfDescriptors(errno) ? Outcome::OutOfDescriptors : Outcome::CannotLock;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return Outcome::CannotLock;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Outcome::OtherCopy;
        return outOfDescriptors(error) ? Outcome::OutOfDescriptors : Outcome::CannotLock;
    }
    // For a person looking: the process id of the running copy. The lock does not depend on it.
    if (::ftruncate(fd, 0) == 0) {
        const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
        [[maybe_unused]] const ssize_t written =
            ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0);
    }
    held = fd;
    return Outcome::Held;
}

// Whether another copy runs cannot be told, and a second copy must never run: the start ends
// here, before anything is read or shown.
[[noreturn]] void endOutOfDescriptors() {
    std::fputs(kOutOfDescriptorsNotice, stderr);
    std::fflush(stderr);
    ::_exit(EXIT_FAILURE);
}

} // namespace

QString RuntimeFolder() {
    const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    if (!dir.startsWith('/'))
        return {};
    struct stat st = {};
    if (::stat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)))
        return {};
    return QFile::decodeName(dir);
}

QString PrivateLockFolder(bool make) {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    QString folder = QDir::cleanPath(cache + QStringLiteral("/kalnor"));
    const QByteArray f = QFile::encodeName(folder);
    struct stat st = {};
    if (::lstat(f.constData(), &st) != 0) {
        if (!make || errno != ENOENT || !QDir().mkpath(cache))
            return {};
        if (::mkdir(f.constData(), 0700) != 0 && errno != EEXIST)
            return {};
        if (::lstat(f.constData(), &st) != 0)
            return {};
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    if (make && (st.st_mode & 07777) != 0700 && ::chmod(f.constData(), 0700) != 0)
        return {};
    return folder;
}

InstanceLock::InstanceLock() = default;

InstanceLock::~InstanceLock() = default;

InstanceLock::Claim InstanceLock::claim() {
    if (decided_)
        return claim_;
    decided_ = true;
    auto held = std::make_unique<Held>();
    // The private folder's lock is held by a copy that found no usable runtime folder (started
    // from a root shell, or where the runtime folder takes no lock), and also by the copy that
    // holds the runtime lock whenever the private folder can be made: so a copy of either kind
    // sees one of the other, whatever the order they start in.
    const QString runtime = RuntimeFolder();
    if (!runtime.isEmpty()) {
        switch (lockIn(runtime, held->runtimeFd)) {
        case Outcome::OtherCopy:
            return claim_ = Claim::OtherCopy;
        case Outcome::OutOfDescriptors:
            endOutOfDescriptors();
        case Outcome::Held:
            lockPath_ = lockPathIn(runtime);
            break;
        case Outcome::CannotLock:
            break;
        }
    }
    const QString own = PrivateLockFolder(true);
    const Outcome o = own.isEmpty() ? Outcome::CannotLock : lockIn(own, held->privateFd);
    switch (o) {
    case Outcome::OtherCopy:
        lockPath_.clear();
        return claim_ = Claim::OtherCopy; // the runtime lock goes with held
    case Outcome::OutOfDescriptors:
        endOutOfDescriptors();
    case Outcome::Held:
        if (lockPath_.isEmpty())
            lockPath_ = lockPathIn(own);
        held_ = std::move(held);
        return claim_ = Claim::Held;
    case Outcome::CannotLock:
        break;
    }
    if (held->runtimeFd >= 0) {
        held_ = std::move(held);
        return claim_ = Claim::Held;
    }
    std::fputs(kNoLockNotice, stderr);
    return claim_ = Claim::NoLock;
}

} // namespace kalnor::platform
