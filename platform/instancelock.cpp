#include "platform/instancelock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kalnor::platform {
namespace {

enum class Outcome { Held, OtherCopy, CannotLock };

// How long a copy that has just created its lock file may take to lock and fill it.
constexpr std::chrono::milliseconds kCreatingCopyGrace{20};

QString lockPathIn(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(kLockFileName));
}

// A running copy holds its lock file locked (flock, as QLockFile does) for as long as it runs;
// the lock of a copy that is gone is held by nobody, whatever the file says.
bool heldByRunningCopy(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool held = false;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
    } else if (errno == EWOULDBLOCK) {
        held = true;
    } else {
        // No such locks on this file system: trust the process the file names.
        qint64 pid = 0;
        QString host, app;
        held = QLockFile(path).getLockInfo(&pid, &host, &app) && pid > 0 &&
               (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    }
    ::close(fd);
    return held;
}

Outcome claimIn(const QString& folder, std::unique_ptr<QLockFile>& held) {
    const QString path = lockPathIn(folder);
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto lock = std::make_unique<QLockFile>(path);
        // The lock of a copy whose process is gone is taken over by tryLock itself.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            held = std::move(lock);
            return Outcome::Held;
        }
        if (lock->error() != QLockFile::LockFailedError)
            return Outcome::CannotLock;
        if (heldByRunningCopy(path))
            return Outcome::OtherCopy;
        // The file names no running copy: empty or garbled (a copy killed before it wrote it),
        // or left where tryLock cannot take it over. A copy creating it this moment would hold
        // it within the grace time.
        std::this_thread::sleep_for(kCreatingCopyGrace);
        if (heldByRunningCopy(path))
            return Outcome::OtherCopy;
        if (!lock->removeStaleLockFile())
            return heldByRunningCopy(path) ? Outcome::OtherCopy : Outcome::CannotLock;
    }
    return Outcome::OtherCopy;
}

QtMessageHandler previousHandler = nullptr;

void dropRuntimeFolderNotices(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: ")) &&
        (message.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
         message.contains(QLatin1String("runtime directory"))))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void QuietRuntimeFolderNotices() {
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(dropRuntimeFolderNotices);
}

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
    const auto decide = [this](Outcome o, const QString& folder) {
        if (o == Outcome::Held)
            lockPath_ = lockPathIn(folder);
        claim_ = o == Outcome::Held ? Claim::Held : Claim::OtherCopy;
    };
    if (const QString runtime = RuntimeFolder(); !runtime.isEmpty()) {
        // A copy that had to fall back to the private folder is the running copy all the same.
        const QString own = PrivateLockFolder(false);
        if (!own.isEmpty() && heldByRunningCopy(lockPathIn(own)))
            return claim_ = Claim::OtherCopy;
        if (const Outcome o = claimIn(runtime, lock_); o != Outcome::CannotLock) {
            decide(o, runtime);
            return claim_;
        }
    }
    if (const QString own = PrivateLockFolder(true); !own.isEmpty()) {
        if (const Outcome o = claimIn(own, lock_); o != Outcome::CannotLock) {
            decide(o, own);
            return claim_;
        }
    }
    std::fputs(kNoLockNotice, stderr);
    return claim_ = Claim::NoLock;
}

} // namespace kalnor::platform
