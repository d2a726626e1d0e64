#pragma once
// What the single-instance lock asks of the operating system, below its policy (instancelock.cpp):
// the folders a lock may go in, in order, "try to lock this file", and the system's own session
// lock where it has one. Each backend supplies them
// through MakeLockBackend(); a new port writes these and nothing else, and the policy's tests give
// a fake. The os folder's own sources and its tests include this header; the layers above do not
// see it.
#include <QString>
#include <QStringList>

#include <memory>

namespace kalnor::platform {

class LockBackend {
public:
    enum class Attempt {
        Held,             // this process holds the lock now
        OtherCopy,        // a running copy holds it
        CannotLock,       // no lock can be made here (no such folder, read-only, not this
                          // user's, no regular file): the next folder is tried
        OutOfDescriptors, // no file descriptor (handle) left to try it with
    };

    LockBackend() = default;
    virtual ~LockBackend() = default;
    LockBackend(const LockBackend&) = delete;
    LockBackend& operator=(const LockBackend&) = delete;

    // The system's own lock for this user in this session, where it has one that no file can
    // stand in the way of (Windows: a named mutex); taken before the files' and held the same
    // way. A system without one says CannotLock.
    virtual Attempt trySessionLock() { return Attempt::CannotLock; }
    // The folders a lock may go in, the preferred first, each made as it must be; only those that
    // can be used.
    virtual QStringList candidateFolders() = 0;
    // The lock file at path opened (made when missing) and locked, never waited on. A lock taken
    // is held until this object goes: the backend keeps the open file.
    virtual Attempt tryLock(const QString& path) = 0;
};

// The operating system's own, from the backend this build is made with.
std::unique_ptr<LockBackend> MakeLockBackend();

} // namespace kalnor::platform
