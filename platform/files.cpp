/*
 * Saves a file by replacing it whole, so that a failed write leaves the old content in place.
 * WritableTarget follows links to the real file and checks ownership and modes; ReplaceWhole
 * writes a temporary beside its target and renames it over. RemoveOwnTemporariesOf clears
 * leftovers, recognising them by the suffix alphabet and length that ReplaceWhole uses, so those
 * constants bind both.
 */
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>
#include <string_view>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalnor::platform {

namespace {

// Links followed at most, as the system itself does.
constexpr int kMaxLinks = 40;

// The folder part of an absolute path.
QByteArray folderOf(const QByteArray& path) {
    // A slash at position 0, as in "/a", means the root folder, which cutting at the slash would
    // turn into an empty path.
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// A folder of this user's that its mode lets this user add entries to, also for root (a
// read-only folder means: leave it alone), on a file system that takes writes.
bool isOwnWritableFolder(const QByteArray& dir) {
    struct stat st = {};
    if (::stat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR))
        return false;
    // The mode bits alone miss a read-only mount. AT_EACCESS tests the effective user, matching
    // the geteuid comparison above.
    return ::faccessat(AT_FDCWD, dir.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

constexpr std::string_view kTempAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr qsizetype kTempSuffixLength = 6;

bool isTemporaryOf(const QString& entry, const QString& fileName) {
    // For "a.ini" the entry must have 5 + 1 + 6 = 12 characters, such as "a.ini.Ab3xYz";
    // "a.ini.bak" is too short.
    if (entry.size() != fileName.size() + 1 + kTempSuffixLength || !entry.startsWith(fileName) ||
        entry.at(fileName.size()) != u'.')
        return false;
    for (qsizetype i = fileName.size() + 1; i < entry.size(); ++i) {
        const QChar c = entry.at(i);
        // The range test comes first because the cast to char drops the high byte: U+0161 would
        // otherwise pass as 'a' (0x61).
        if (c.unicode() > 0x7f ||
            kTempAlphabet.find(static_cast<char>(c.unicode())) == std::string_view::npos)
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
        // A write that returns 0 counts as failure, since retrying it could loop forever. Short
        // writes carry on from where they stopped.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

std::optional<QByteArray> WritableTarget(const QString& path) {
    QByteArray p = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const uid_t me = geteuid();
    // Hop 0 looks at the path itself, so 40 links can be followed and the file behind the last one
    // still examined.
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st = {};
        if (lstat(p.constData(), &st) != 0) {
            // Nothing there: a new file, unless a link led here.
            if (errno != ENOENT || hop > 0 || !isOwnWritableFolder(folderOf(p)))
                return std::nullopt;
            return p;
        }
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != me)
                return std::nullopt;
            std::array<char, PATH_MAX> buf{};
            const ssize_t n = readlink(p.constData(), buf.data(), buf.size());
            // A result that fills the buffer may have been cut short, so it is refused.
            if (n <= 0 || static_cast<std::size_t>(n) >= buf.size())
                return std::nullopt;
            QByteArray target(buf.data(), static_cast<qsizetype>(n));
            // A relative link counts from the folder holding the link: "/a/b" pointing to "c"
            // gives "/a/c".
            p = target.startsWith('/') ? target : folderOf(p) + '/' + target;
            continue;
        }
        // The folder must be writable as well as the file, because replacing the file creates and
        // renames entries there.
        if (!S_ISREG(st.st_mode) || st.st_uid != me || !(st.st_mode & S_IWUSR) ||
            !isOwnWritableFolder(folderOf(p)))
            return std::nullopt;
        return p;
    }
    return std::nullopt;
}

// Expects a path with its links already resolved: rename would replace a link itself, not the file
// it points to.
bool ReplaceWhole(const QByteArray& target, const QByteArray& data) {
    struct stat old = {};
    const bool replacing = lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    QByteArray temp;
    int fd = -1;
    // O_EXCL refuses a name already in use, and only that error draws a new suffix; others fail at
    // once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + '.';
        for (qsizetype i = 0; i < kTempSuffixLength; ++i)
            temp += kTempAlphabet[QRandomGenerator::global()->bounded(
                static_cast<quint32>(kTempAlphabet.size()))];
        // Private until it holds the old file's mode; a new file gets the usual mode.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    replacing ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // The data is synced before the rename, so the target's name is not moved to content still
    // waiting to reach the disk.
    bool ok = (!replacing || fchmod(fd, old.st_mode & 07777) == 0) && writeAll(fd, data) &&
              fsync(fd) == 0;
    // The close stands first so that it runs even after an earlier failure; its own error also
    // stops the rename.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

void RemoveOwnTemporariesOf(const QString& file) {
    const QFileInfo fi(file);
    const QDir dir = fi.dir();
    const QStringList entries = dir.entryList({fi.fileName() + QStringLiteral(".*")},
                                              QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        // The wildcard also matches names like "a.ini.bak", so each entry must pass the exact
        // suffix test before it can be deleted.
        if (!isTemporaryOf(entry, fi.fileName()))
            continue;
        const QByteArray p = QFile::encodeName(dir.filePath(entry));
        struct stat st = {};
        if (lstat(p.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
            ::unlink(p.constData());
    }
}

} // namespace kalnor::platform
