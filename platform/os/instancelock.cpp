// The single-instance lock's policy, the same on every system: the backend (instancelockbackend.h)
// gives the folders in order and locks one file at a time.
#include "platform/os/instancelock.h"

#include "platform/os/instancelockbackend.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace kalnor::platform {
namespace {

// Whether another copy runs cannot be told, and a second copy must never run: the start ends
// here, before anything is read or shown.
[[noreturn]] void endOutOfDescriptors() {
    std::fputs(kOutOfDescriptorsNotice, stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

InstanceLock::InstanceLock() : InstanceLock(MakeLockBackend()) {}

InstanceLock::InstanceLock(std::unique_ptr<LockBackend> backend) : backend_(std::move(backend)) {}

InstanceLock::~InstanceLock() = default;

InstanceLock::Claim InstanceLock::claim() {
    if (decided_)
        return claim_;
    decided_ = true;
    // The session's own lock first, where the system has one: whatever the files are like, a
    // copy in this session sees another. Then the files': a copy holding the first folder's lock
    // also holds the later ones', and one that finds only a later folder (started from a root
    // shell, or where the first takes no lock) holds that: so a copy of either kind sees one of
    // the other, whatever the order they start in.
    bool held = false;
    QString first;
    const auto taken = [&](LockBackend::Attempt attempt, const QString& path) {
        switch (attempt) {
        case LockBackend::Attempt::Held:
            held = true;
            if (first.isEmpty())
                first = path;
            return true;
        case LockBackend::Attempt::OtherCopy:
            return false;
        case LockBackend::Attempt::OutOfDescriptors:
            endOutOfDescriptors();
        case LockBackend::Attempt::CannotLock:
            break;
        }
        return true;
    };
    bool alone = taken(backend_->trySessionLock(), QString());
    if (alone) {
        const QStringList folders = backend_->candidateFolders();
        for (const QString& folder : folders) {
            const QString path = QDir(folder).filePath(QStringLiteral("kalnor.lock"));
            if (!(alone = taken(backend_->tryLock(path), path)))
                break;
        }
    }
    if (!alone) {
        backend_.reset(); // and with it the locks this copy took
        return claim_ = Claim::OtherCopy;
    }
    if (!held) {
        std::fputs(kNoLockNotice, stderr);
        return claim_ = Claim::NoLock;
    }
    lockPath_ = first;
    return claim_ = Claim::Held;
}

} // namespace kalnor::platform
