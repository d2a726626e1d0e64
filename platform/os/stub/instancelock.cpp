// Portable Qt only: a QLockFile in the temporary folder, taken over when the copy it names is
// gone. A new port replaces this with the system's own lock on a file that stays.
#include "platform/os/instancelock.h"

#include <QDir>
#include <QLockFile>

#include <cstdio>

namespace kalnor::platform {

struct InstanceLock::Held {
    std::unique_ptr<QLockFile> file;
};

QString RuntimeFolder() {
    return {};
}

QString PrivateLockFolder(bool make) {
    const QString folder = QDir::tempPath() + QStringLiteral("/kalnor-") +
                           QString::fromLocal8Bit(qgetenv("USER") + qgetenv("USERNAME"));
    if (make)
        QDir().mkpath(folder);
    return QDir(folder).exists() ? folder : QString();
}

InstanceLock::InstanceLock() = default;
InstanceLock::~InstanceLock() = default;

InstanceLock::Claim InstanceLock::claim() {
    if (decided_)
        return claim_;
    decided_ = true;
    const QString folder = PrivateLockFolder(true);
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(kLockFileName));
        auto lock = std::make_unique<QLockFile>(path);
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            held_ = std::make_unique<Held>();
            held_->file = std::move(lock);
            lockPath_ = path;
            return claim_ = Claim::Held;
        }
        if (lock->error() == QLockFile::LockFailedError)
            return claim_ = Claim::OtherCopy;
    }
    std::fputs(kNoLockNotice, stderr);
    return claim_ = Claim::NoLock;
}

} // namespace kalnor::platform
