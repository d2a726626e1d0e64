#pragma once
// The single-instance claim: the kernel's lock on the file "kalnor.lock" in the user's runtime
// folder or, where there is none (a root shell, ssh) or no lock can be made there (read-only), in
// a private per-user folder. Whoever holds the lock is the running copy; it goes with the process
// however that ends, and the file is never removed, so a lock left by a killed copy is no lock.
// On Windows the file is in %LOCALAPPDATA%\kalnor, locked with LockFileEx.
#include <QString>

#include <memory>

namespace kalnor::platform {

inline constexpr const char* kLockFileName = "kalnor.lock";
// Said once on stderr when no lock can be made anywhere and the program runs without one.
inline constexpr const char* kNoLockNotice =
    "kalnor: 二重起動を確かめるロックを作れないため、確かめずに起動します\n";
// Said on stderr when the process has no file descriptor left to check the lock with; the
// program then ends, since another copy may be running.
inline constexpr const char* kOutOfDescriptorsNotice =
    "kalnor: ファイル記述子が足りないため二重起動を確かめられません。起動しません\n";

// $XDG_RUNTIME_DIR when it is usable: an absolute path to a folder of this user's that nobody
// else can write. Empty otherwise. QStandardPaths is not asked, since it complains on stderr
// when the variable is unset.
QString RuntimeFolder();

// The private per-user folder: "kalnor" in the cache folder ($XDG_CACHE_HOME, default
// ~/.cache), mode 0700. Made (or its mode put right) when make is true; empty when it is not a
// folder of this user's, or cannot be made.
QString PrivateLockFolder(bool make);

class InstanceLock {
public:
    enum class Claim {
        Held,      // this copy holds the lock
        OtherCopy, // a running copy holds it
        NoLock,    // no lock could be made anywhere: run without one
    };

    InstanceLock();
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // The first call decides (from the environment as it is then) and keeps the answer; a held
    // lock is held until this object goes. A copy that finds the runtime folder's lock held is
    // the second copy, never falling back to the private folder. The copy holding the runtime
    // lock also holds the private folder's where it can be made, so that it sees, and is seen
    // by, a copy started without a runtime folder. When no descriptor is left to check the lock
    // with, it says so (kOutOfDescriptorsNotice) and ends the process with status 1.
    Claim claim();
    bool held() const { return held_ != nullptr; }
    QString lockFilePath() const { return lockPath_; } // the runtime lock, else the private one

private:
    bool decided_ = false;
    Claim claim_ = Claim::NoLock;
    struct Held; // the open lock files, as the operating system's backend keeps them
    std::unique_ptr<Held> held_; // only while a lock is held
    QString lockPath_;
};

} // namespace kalnor::platform
