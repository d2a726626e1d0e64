// Portable Qt only: a QLockFile in the temporary folder, taken over when the copy it names is
// gone. A new port replaces this with the system's own lock on a file that stays.
#include "platform/os/instancelockbackend.h"

#include <QDir>
#include <QLockFile>

#include <memory>
#include <vector>

namespace kalnor::platform {
namespace {

using Attempt = LockBackend::Attempt;

class StubLockBackend final : public LockBackend {
public:
    QStringList candidateFolders() override {
        const QString folder = QDir::tempPath() + QStringLiteral("/kalnor-") +
                               QString::fromLocal8Bit(qgetenv("USER") + qgetenv("USERNAME"));
        QDir().mkpath(folder);
        return QDir(folder).exists() ? QStringList{folder} : QStringList{};
    }

    Attempt tryLock(const QString& path) override {
        auto lock = std::make_unique<QLockFile>(path);
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            return lock->error() == QLockFile::LockFailedError ? Attempt::OtherCopy
                                                               : Attempt::CannotLock;
        held_.push_back(std::move(lock));
        return Attempt::Held;
    }

private:
    std::vector<std::unique_ptr<QLockFile>> held_;
};

} // namespace

std::unique_ptr<LockBackend> MakeLockBackend() {
    return std::make_unique<StubLockBackend>();
}

} // namespace kalnor::platform
