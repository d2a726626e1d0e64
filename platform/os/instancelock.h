#pragma once
// The single-instance claim: the system's lock on the file "kalnor.lock" in the first of this
// user's lock folders that takes one (on Linux the runtime folder, then a private folder of the
// user's; on Windows %LOCALAPPDATA%\kalnor), and where the system has one its own lock for the
// user's session (on Windows a named mutex), which no state of the files can switch off. Whoever
// holds them is the running copy; they go with the process however that ends, and the file is
// never removed, so a lock left by a killed copy is no lock.
#include <QString>

#include <memory>

namespace kalnor::platform {

// Said once on stderr when no lock can be made anywhere and the program runs without one.
inline constexpr const char* kNoLockNotice =
    "kalnor: 二重起動を確かめるロックを作れないため、確かめずに起動します\n";
// Said on stderr when the process has no file descriptor left to check the lock with; the
// program then ends, since another copy may be running.
inline constexpr const char* kOutOfDescriptorsNotice =
    "kalnor: ファイル記述子が足りないため二重起動を確かめられません。起動しません\n";

class LockBackend; // what the system gives: its folders and its lock (instancelockbackend.h)

class InstanceLock {
public:
    enum class Claim {
        Held,      // this copy holds the lock
        OtherCopy, // a running copy holds it
        NoLock,    // no lock could be made anywhere: run without one
    };

    InstanceLock();                                              // on the system's own lock
    explicit InstanceLock(std::unique_ptr<LockBackend> backend); // on another (a test's fake)
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // The first call decides (from the environment as it is then) and keeps the answer; a held
    // lock is held until this object goes. The session's lock is taken first, then every lock
    // folder's, in order: one held by a running copy makes this the second copy, never falling
    // back to the next folder, and the copy holding the first also holds the others', so that it
    // sees, and is seen by, a copy that finds only a later folder. When no descriptor is left to
    // check the lock with, it says so (kOutOfDescriptorsNotice) and ends the process with
    // status 1.
    Claim claim();
    bool held() const { return claim_ == Claim::Held; }
    // The first lock file held; empty where only the session's lock is.
    QString lockFilePath() const { return lockPath_; }

private:
    std::unique_ptr<LockBackend> backend_; // with the open lock files, as the system keeps them
    bool decided_ = false;
    Claim claim_ = Claim::NoLock;
    QString lockPath_;
};

} // namespace kalnor::platform
