// POSIX: the lock is flock on "kalnor.lock" in the user's runtime folder ($XDG_RUNTIME_DIR) and
// in a private folder of the user's ($XDG_CACHE_HOME/kalnor, mode 0700), for a copy started
// where there is no runtime folder (a root shell, ssh) or it takes no lock (read-only). Only
// folders and files of this user's count: nobody else can move a lock away or hold it, and what
// another user left at the lock's place while the folder was open to others is replaced.
#include "platform/os/instancelockbackend.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <cstdio> // renameat2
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

// A lock file of this user's: a regular file of theirs with no other name, so that locking it
// (and writing the process id into it) touches no file reached by another name.
bool ownLockFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

// Whether something other than a lock file of this user's is at the path.
bool foreignEntryAt(const QByteArray& p) {
    struct stat st = {};
    return ::lstat(p.constData(), &st) == 0 && !ownLockFile(st);
}

enum class Replaced { Yes, No, OutOfDescriptors };

// A folder moved to a name of its own beside the path, "<path>.foreign.<pid>.<n>".
bool moveAside(const QByteArray& p) {
    for (int n = 0; n < 100; ++n) {
        const QByteArray aside =
            p + ".foreign." + QByteArray::number(::getpid()) + '.' + QByteArray::number(n);
        if (::renameat2(AT_FDCWD, p.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE) ==
            0)
            return true;
    }
    return false;
}

// Removes what is at the path, in a folder of this user's alone, unless it has become a lock
// file of this user's meanwhile. Starters replace one at a time, under the kernel's lock on the
// folder, and each looks again once it holds that lock: so the first removes the foreign entry,
// and none removes a lock file another has made since (it would hold a lock then that nobody
// else can see). The folder's lock is tried for a short while only, never waited on for good.
// Another user's folder that cannot be emptied is moved aside in the folder instead.
Replaced replaceForeignEntry(const QByteArray& p) {
    const QByteArray folder = p.left(p.lastIndexOf('/'));
    const int dir =
        ::open(folder.isEmpty() ? "/" : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return outOfDescriptors(errno) ? Replaced::OutOfDescriptors : Replaced::No;
    bool locked = false;
    for (int tries = 0; tries < 400 && !(locked = ::flock(dir, LOCK_EX | LOCK_NB) == 0); ++tries)
        ::usleep(5000); // 2 s at most, for a folder held by nobody else but this user's starters
    Replaced replaced = Replaced::No;
    struct stat st = {};
    if (locked && (::lstat(p.constData(), &st) != 0 || ownLockFile(st)))
        replaced = Replaced::Yes; // gone, or replaced by another starter already
    else if (locked &&
             (S_ISDIR(st.st_mode) ? ::rmdir(p.constData()) : ::unlink(p.constData())) == 0)
        replaced = Replaced::Yes;
    else if (locked && S_ISDIR(st.st_mode))
        replaced = moveAside(p) ? Replaced::Yes : Replaced::No;
    ::close(dir); // and with it the folder's lock
    return replaced;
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
    // following a link, not blocking on a pipe. Only a regular file of this user's counts, and
    // anything else at its place (another user's file, a link, a pipe, a folder, left while the
    // folder was open to others) is replaced first: every candidate folder is this user's alone.
    Attempt tryLock(const QString& path) override {
        const QByteArray p = QFile::encodeName(path);
        const Attempt first = lockFile(p);
        if (first != Attempt::CannotLock)
            return first;
        if (foreignEntryAt(p)) {
            const Replaced replaced = replaceForeignEntry(p);
            if (replaced != Replaced::Yes)
                return replaced == Replaced::No ? first : Attempt::OutOfDescriptors;
        }
        // Once more: what stood in the way is gone now, replaced by this starter or another.
        return lockFile(p);
    }

private:
    Attempt lockFile(const QByteArray& p) {
        int fd =
            ::open(p.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0 && (errno == EACCES || errno == EROFS))
            // A read-only folder or file: a lock file already there takes the lock all the same.
            fd = ::open(p.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return outOfDescriptors(errno) ? Attempt::OutOfDescriptors : Attempt::CannotLock;
        struct stat st = {};
        if (::fstat(fd, &st) != 0 || !ownLockFile(st)) {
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
        // it. Written over the last one and cut to its length, never emptied first: emptying a
        // file on disk frees its block, which costs a journal write on every start.
        const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
        if (::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0) == pid.size() &&
            st.st_size > pid.size()) {
            [[maybe_unused]] const int cut = ::ftruncate(fd, pid.size());
        }
        held_.append(fd);
        return Attempt::Held;
    }

    QList<int> held_; // the locked files' descriptors
};

} // namespace

std::unique_ptr<LockBackend> MakeLockBackend() {
    return std::make_unique<PosixLockBackend>();
}

} // namespace kalnor::platform
