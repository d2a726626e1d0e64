#include "platform/os/instancelock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <cstdio>
#include <map>
#include <memory>

namespace kalnor::platform {

// Qt's lock file in the user's cache folder: it names the process holding it, and one naming
// no running process is taken over. Nothing tells this backend of a runtime folder.

namespace {

// The lock each claim holds, by its claimant: the header keeps only the POSIX backend's
// descriptors, of which privateFd_ marks a held lock here.
std::map<const InstanceLock*, std::unique_ptr<QLockFile>>& heldLocks() {
    static std::map<const InstanceLock*, std::unique_ptr<QLockFile>> locks;
    return locks;
}

QString lockPathIn(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(kLockFileName));
}

} // namespace

QString RuntimeFolder() {
    return {};
}

QString PrivateLockFolder(bool make) {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    const QString folder = QDir::cleanPath(cache + QStringLiteral("/kalnor"));
    if (make)
        QDir().mkpath(folder);
    return QFileInfo(folder).isDir() ? folder : QString();
}

InstanceLock::InstanceLock() = default;

InstanceLock::~InstanceLock() {
    heldLocks().erase(this);
}

InstanceLock::Claim InstanceLock::claim() {
    if (decided_)
        return claim_;
    decided_ = true;
    const QString folder = PrivateLockFolder(true);
    if (!folder.isEmpty()) {
        auto lock = std::make_unique<QLockFile>(lockPathIn(folder));
        lock->setStaleLockTime(0); // only a lock of a process that is gone is stale
        if (lock->tryLock(0)) {
            heldLocks()[this] = std::move(lock);
            privateFd_ = 0;
            lockPath_ = lockPathIn(folder);
            return claim_ = Claim::Held;
        }
        if (lock->error() == QLockFile::LockFailedError)
            return claim_ = Claim::OtherCopy;
    }
    std::fputs(kNoLockNotice, stderr);
    return claim_ = Claim::NoLock;
}

} // namespace kalnor::platform
