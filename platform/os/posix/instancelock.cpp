// POSIX: the lock is flock on "kalnor.lock" in the user's runtime folder ($XDG_RUNTIME_DIR) and
// in a private folder of the user's ($XDG_CACHE_HOME/kalnor, mode 0700), for a copy started
// where there is no runtime folder (a root shell, ssh) or it takes no lock (read-only). Only
// folders and files of this user's count: nobody else can move a lock away or hold it.
#include "platform/os/instancelockbackend.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalnor::platform {
namespace {

using Attempt = LockBackend::Attempt;

bool outOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

// $XDG_RUNTIME_DIR when it is usable: an absolute path to a folder of this user's that nobody
// else can write. Empty otherwise. QStandardPaths is not asked, since it complains on stderr
// when the variable is unset.
QString runtimeFolder() {
    const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    if (!dir.startsWith('/'))
        return {};
    struct stat st = {};
    if (::stat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)))
        return {};
    return QFile::decodeName(dir);
}

// "kalnor" in the cache folder ($XDG_CACHE_HOME, default ~/.cache), made with mode 0700 (or its
// mode put right); empty when it is not a folder of this user's, or cannot be made.
QString privateFolder() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    QString folder = QDir::cleanPath(cache + QStringLiteral("/kalnor"));
    const QByteArray f = QFile::encodeName(folder);
    struct stat st = {};
    if (::lstat(f.constData(), &st) != 0) {
        if (errno != ENOENT || !QDir().mkpath(cache))
            return {};
        if (::mkdir(f.constData(), 0700) != 0 && errno != EEXIST)
            return {};
        if (::lstat(f.constData(), &st) != 0)
            return {};
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    if ((st.st_mode & 07777) != 0700 && ::chmod(f.constData(), 0700) != 0)
        return {};
    return folder;
}

class PosixLockBackend final : public LockBackend {
public:
    PosixLockBackend() = default;
    ~PosixLockBackend() override {
        for (const int fd : held_)
            ::close(fd); // the lock goes with the descriptor
    }
    PosixLockBackend(const PosixLockBackend&) = delete;
    PosixLockBackend& operator=(const PosixLockBackend&) = delete;

    QStringList candidateFolders() override {
        QStringList folders;
        for (const QString& folder : {runtimeFolder(), privateFolder()}) {
            if (!folder.isEmpty())
                folders.append(folder);
        }
        return folders;
    }

    // The kernel's lock, which goes with the process however it ends. Never waited on: not
    // following a link, not blocking on a pipe, and only a regular file of this user's counts.
    Attempt tryLock(const QString& path) override {
        const QByteArray p = QFile::encodeName(path);
        int fd =
            ::open(p.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0 && (errno == EACCES || errno == EROFS))
            // A read-only folder or file: a lock file already there takes the lock all the same.
            fd = ::open(p.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return outOfDescriptors(errno) ? Attempt::OutOfDescriptors : Attempt::CannotLock;
        struct stat st = {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            return Attempt::CannotLock;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Attempt::OtherCopy;
            return outOfDescriptors(error) ? Attempt::OutOfDescriptors : Attempt::CannotLock;
        }
        // For a person looking: the process id of the running copy. The lock does not depend on
        // it.
        if (::ftruncate(fd, 0) == 0) {
            const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
            [[maybe_unused]] const ssize_t written =
                ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0);
        }
        held_.append(fd);
        return Attempt::Held;
    }

private:
    QList<int> held_; // the locked files' descriptors
};

} // namespace

std::unique_ptr<LockBackend> MakeLockBackend() {
    return std::make_unique<PosixLockBackend>();
}

} // namespace kalnor::platform
