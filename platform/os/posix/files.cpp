/*
 * Resolves paths link by link and replaces a user's file whole, so that a failed save leaves the
 * old one standing. openFolder walks an absolute path to a descriptor and a link-free path, and
 * the writing functions then work relative to that descriptor. WritableTarget turns a wanted path
 * into the physical file to write, or refuses it; its result has the form ReplaceWhole takes,
 * which fills a temporary in the same folder and renames it over the target.
 * RemoveOwnTemporariesOf clears such temporaries when a run ended before the rename. Nothing is
 * remembered between calls.
 */
#include "platform/os/files.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <array>
#include <optional>
#include <string_view>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kalnor::platform {

namespace {

// Links followed at most, as the system itself does.
constexpr int kMaxLinks = 40;

// A file descriptor closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        // Without this test a self-move would close the descriptor and keep -1.
        if (this != &o) {
            reset();
            fd_ = o.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives the descriptor up unclosed; ReplaceWhole needs this to see the result of close itself.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// The folder part and the last component of an absolute path.
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    // "/a/b" gives "/a", while "/a" and "/" both give "/", so going up from the root stays there.
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}
QByteArray nameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray readLinkAt(int dir, const char* name) {
    std::array<char, PATH_MAX> buf{};
    const ssize_t n = ::readlinkat(dir, name, buf.data(), buf.size());
    // readlinkat cuts a long target without an error, so a full buffer is taken as cut and
    // refused.
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size())
        return {};
    return {buf.data(), static_cast<qsizetype>(n)};
}

// A folder reached from an absolute path one component at a time, so that no link of someone
// else's on the way is followed: links are followed only when they belong to root (the system's
// own, as /bin on a merged /usr) or to this user. Later work happens relative to the opened
// folder, so a folder swapped for a link afterwards changes nothing. The path is the physical
// one (links resolved). With make, missing folders are created (mode 0777 less the umask).
struct OpenedFolder {
    Fd fd;
    QByteArray path;
};

std::optional<OpenedFolder> openFolder(const QByteArray& absolute, bool make = false) {
    if (!absolute.startsWith('/'))
        return std::nullopt;
    const uid_t me = ::geteuid();
    OpenedFolder f{Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), QByteArray("/")};
    if (!f.fd.valid())
        return std::nullopt;
    // The components still to walk, used as a queue. Leading and doubled slashes give empty parts,
    // which are skipped.
    QList<QByteArray> rest = absolute.split('/');
    int links = 0;
    while (!rest.isEmpty()) {
        const QByteArray part = rest.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        int fd =
            ::openat(f.fd.get(), part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // EEXIST is no failure: another process may have made the entry meanwhile, and the second
        // open still refuses it if it is a link or no folder.
        if (fd < 0 && errno == ENOENT && make && part != "..") {
            if (::mkdirat(f.fd.get(), part.constData(), 0777) != 0 && errno != EEXIST)
                return std::nullopt;
            fd = ::openat(f.fd.get(), part.constData(),
                          O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            // A link and a plain file can both end up here, so the entry itself is looked at next.
            if (errno != ELOOP && errno != ENOTDIR)
                return std::nullopt;
            struct stat st = {};
            if (::fstatat(f.fd.get(), part.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISLNK(st.st_mode) || (st.st_uid != 0 && st.st_uid != me) || ++links > kMaxLinks)
                return std::nullopt;
            const QByteArray target = readLinkAt(f.fd.get(), part.constData());
            if (target.isEmpty())
                return std::nullopt;
            // The target's components go before the remaining ones: with "c" left and a target of
            // "../x", the walk goes on with "..", "x", "c". A relative target starts from the
            // folder holding the link, which is still the open one.
            QList<QByteArray> spliced = target.split('/');
            spliced.append(rest);
            rest = std::move(spliced);
            if (target.startsWith('/')) {
                f.fd.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                f.path = "/";
                if (!f.fd.valid())
                    return std::nullopt;
            }
            continue;
        }
        f.fd.reset(fd);
        // The path holds no links, so cutting its last component names the same folder that
        // opening ".." reached.
        if (part == "..")
            f.path = folderOf(f.path);
        else
            f.path = f.path == "/" ? "/" + part : f.path + '/' + part;
    }
    return f;
}

// A folder of this user's that its mode lets this user add entries to, also for root (a
// read-only folder means: leave it alone), on a file system that takes writes.
bool isOwnWritableFolder(int dir) {
    struct stat st = {};
    struct statvfs fs = {};
    // The mode bits are read directly because an access check would let root through. Adding an
    // entry takes both write and search permission.
    return ::fstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWUSR | S_IXUSR)) == (S_IWUSR | S_IXUSR) && ::fstatvfs(dir, &fs) == 0 &&
           !(fs.f_flag & ST_RDONLY);
}

constexpr std::string_view kTempAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr qsizetype kTempSuffixLength = 6;

// Matches the names ReplaceWhole makes: for "a.ini" an entry must have 5 + 1 + 6 = 12 characters,
// as in "a.ini.Xy12Zq". Both use the same alphabet and length, so a change to either leaves older
// temporaries unrecognised.
bool isTemporaryOf(const QByteArray& entry, const QByteArray& fileName) {
    if (entry.size() != fileName.size() + 1 + kTempSuffixLength || !entry.startsWith(fileName) ||
        entry.at(fileName.size()) != '.')
        return false;
    for (qsizetype i = fileName.size() + 1; i < entry.size(); ++i) {
        if (kTempAlphabet.find(entry.at(i)) == std::string_view::npos)
            return false;
    }
    return true;
}

bool writeAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A short write continues from where it stopped; a write of nothing counts as failure, or
        // the loop might never end.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

std::optional<QByteArray> ReadSmallFile(const QString& path, qsizetype maxBytes) {
    // O_NONBLOCK keeps the open from waiting on a pipe with no writer; the regular-file test then
    // turns the pipe away.
    const Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st = {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes)
        return std::nullopt;
    // One byte more than allowed tells a file that grew since.
    QByteArray data(maxBytes + 1, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::read(fd.get(), data.data() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    // With maxBytes 10 the buffer holds 11: a file of 10 bytes passes, and an eleventh byte read
    // means too large.
    if (done > maxBytes)
        return std::nullopt;
    data.truncate(done);
    return data;
}

bool MakeFolders(const QString& path) {
    return openFolder(QFile::encodeName(QFileInfo(path).absoluteFilePath()), true).has_value();
}

std::optional<QByteArray> WritableTarget(const QString& path) {
    QByteArray p = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const uid_t me = ::geteuid();
    // Each round resolves the folder part afresh and then judges the last component, so up to 40
    // links in that place are followed.
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        const std::optional<OpenedFolder> folder = openFolder(folderOf(p));
        if (!folder)
            return std::nullopt;
        const QByteArray name = nameOf(p);
        const QByteArray here = folder->path == "/" ? "/" + name : folder->path + '/' + name;
        if (name.isEmpty() || name == "." || name == "..")
            return std::nullopt;
        struct stat st = {};
        if (::fstatat(folder->fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Nothing there: a new file, unless a link led here.
            if (errno != ENOENT || hop > 0 || !isOwnWritableFolder(folder->fd.get()))
                return std::nullopt;
            return here;
        }
        if (S_ISLNK(st.st_mode)) {
            // Stricter than for folders on the way: a link in the file's own place must be this
            // user's, even root's is refused.
            if (st.st_uid != me)
                return std::nullopt;
            const QByteArray target = readLinkAt(folder->fd.get(), name.constData());
            if (target.isEmpty())
                return std::nullopt;
            // A relative target counts from the folder holding the link; any ".." in it is
            // resolved by openFolder in the next round.
            p = target.startsWith('/') ? target : folder->path + '/' + target;
            continue;
        }
        if (!S_ISREG(st.st_mode) || st.st_uid != me || !(st.st_mode & S_IWUSR) ||
            !isOwnWritableFolder(folder->fd.get()))
            return std::nullopt;
        return here;
    }
    return std::nullopt;
}

// The target should already be resolved: a rename over a link replaces the link, not the file it
// points to.
bool ReplaceWhole(const QByteArray& target, const QByteArray& data) {
    const std::optional<OpenedFolder> folder = openFolder(folderOf(target));
    const QByteArray name = nameOf(target);
    if (!folder || name.isEmpty() || !isOwnWritableFolder(folder->fd.get()))
        return false;
    const int dir = folder->fd.get();
    struct stat old = {};
    const bool replacing =
        ::fstatat(dir, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    QByteArray temp;
    Fd fd;
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        temp = name + '.';
        for (qsizetype i = 0; i < kTempSuffixLength; ++i)
            temp += kTempAlphabet[QRandomGenerator::global()->bounded(
                static_cast<quint32>(kTempAlphabet.size()))];
        // Private until it holds the old file's mode; a new file gets the usual mode.
        fd.reset(::openat(dir, temp.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          replacing ? 0600 : 0666));
        // Only a name already taken is worth another try; other errors would come back with each
        // new name.
        if (!fd.valid() && errno != EEXIST)
            return false;
    }
    if (!fd.valid())
        return false;
    // The data is synced before the rename, so that after a crash the name does not lead to a
    // half-written file.
    bool ok = (!replacing || ::fchmod(fd.get(), old.st_mode & 07777) == 0) &&
              writeAll(fd.get(), data) && ::fsync(fd.get()) == 0;
    // close stands first so that it runs even when an earlier step failed; its own error fails the
    // save too.
    ok = ::close(fd.release()) == 0 && ok;
    ok = ok && ::renameat(dir, temp.constData(), dir, name.constData()) == 0;
    if (!ok) {
        ::unlinkat(dir, temp.constData(), 0);
        return false;
    }
    // The rename itself on the disk too, where the folder can be opened for it.
    if (const Fd synced(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); synced.valid())
        ::fsync(synced.get());
    return true;
}

void RemoveOwnTemporariesOf(const QString& file) {
    const QByteArray p = QFile::encodeName(QFileInfo(file).absoluteFilePath());
    const std::optional<OpenedFolder> folder = openFolder(folderOf(p));
    if (!folder)
        return;
    // openFolder's descriptor is O_PATH, which cannot list entries, so the folder is opened again
    // through it.
    const int dir = ::openat(folder->fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    // On success the stream owns dir: it stays usable in the loop, and closedir closes it.
    DIR* entries = ::fdopendir(dir);
    if (!entries) {
        ::close(dir);
        return;
    }
    const QByteArray name = nameOf(p);
    const uid_t me = ::geteuid();
    while (const dirent* e = ::readdir(entries)) {
        if (!isTemporaryOf(QByteArray(e->d_name), name))
            continue;
        struct stat st = {};
        // A temporary still being written looks the same as a leftover, so this must not run
        // during a save of the same file.
        if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == me)
            ::unlinkat(dir, e->d_name, 0);
    }
    ::closedir(entries);
}

} // namespace kalnor::platform
