#pragma once
// The single-instance claim: a QLockFile "kalnor.lock" in the user's runtime folder or, where
// there is none (a root shell, ssh) or no lock can be made there (read-only, full), in a private
// per-user folder. A lock that names no running copy (its copy was killed, even before it wrote
// its lock) is taken over.
#include <QString>

#include <memory>

class QLockFile;

namespace kalnor::platform {

inline constexpr const char* kLockFileName = "kalnor.lock";
// Said once on stderr when no lock can be made anywhere and the program runs without one.
inline constexpr const char* kNoLockNotice =
    "kalnor: 二重起動を確かめるロックを作れないため、確かめずに起動します\n";

// $XDG_RUNTIME_DIR when it is usable: an absolute path to a folder of this user's that nobody
// else can write. Empty otherwise. QStandardPaths is not asked, since it complains on stderr
// when the variable is unset.
QString RuntimeFolder();

// The private per-user folder: "kalnor" in the cache folder ($XDG_CACHE_HOME, default
// ~/.cache), mode 0700. Made (or its mode put right) when make is true; empty when it is not a
// folder of this user's, or cannot be made.
QString PrivateLockFolder(bool make);

// Qt asks for the runtime folder itself while the application starts, and complains on stderr
// when there is none or it is not as it likes (a root shell, ssh). This program keeps its lock
// elsewhere then, so those complaints are dropped; every other message passes. Call before the
// application object is made.
void QuietRuntimeFolderNotices();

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
    // lock is held until this object goes.
    Claim claim();
    bool held() const { return lock_ != nullptr; }
    QString lockFilePath() const { return lockPath_; } // empty unless held

private:
    bool decided_ = false;
    Claim claim_ = Claim::NoLock;
    std::unique_ptr<QLockFile> lock_;
    QString lockPath_;
};

} // namespace kalnor::platform
