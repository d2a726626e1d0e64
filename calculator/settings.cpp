#include "calculator/settings.h"

#include "platform/numbers.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalnor {
namespace {

constexpr std::string_view kTopKey = "Top       =";
constexpr std::string_view kLeftKey = "Left      =";
constexpr std::string_view kTrue = "True";
constexpr std::string_view kFalse = "False";

struct OptionKey {
    std::string_view readPrefix; // what the reader looks for: the name and one blank
    std::string_view writeKey;   // what the writer writes
    bool IniSettings::*flag;
};
constexpr std::array<OptionKey, 5> kOptions{{
    {"mnu21 ", "mnu21     =", &IniSettings::mnu21},
    {"mnu22 ", "mnu22     =", &IniSettings::mnu22},
    {"mnu23 ", "mnu23     =", &IniSettings::mnu23},
    {"mnu24 ", "mnu24     =", &IniSettings::mnu24},
    {"mnu25 ", "mnu25     =", &IniSettings::mnu25},
}};

// A longer line cannot be one the writer wrote; ignoring it bounds the memory per line.
constexpr qint64 kMaxLineBytes = 4096;

constexpr float kSingleMax = std::numeric_limits<float>::max();

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && isBlank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back()))
        t.remove_suffix(1);
    return t;
}

// The position a value text gives, or nothing when it is not a usable number.
std::optional<double> positionOf(std::string_view text) {
    text = trimmed(text);
    // All of the text must be the number, and a decimal one ("&H10" is a number too).
    const platform::LeadingNumber n = platform::LeadingNumberOf(text);
    if (n.length == 0 || n.length != text.size() || text.front() == '&')
        return std::nullopt;
    if (n.overflow || !std::isfinite(n.value) || std::fabs(n.value) > kSingleMax)
        return std::nullopt;
    return n.value;
}

void applyLine(std::string_view line, IniSettings& s) {
    if (line.starts_with('['))
        return;
    for (const OptionKey& o : kOptions) {
        if (line.starts_with(o.readPrefix)) {
            if (line.ends_with(kTrue))
                s.*o.flag = true;
            return;
        }
    }
    if (line.starts_with(kTopKey)) {
        if (const auto v = positionOf(line.substr(kTopKey.size())))
            s.Top = *v;
    } else if (line.starts_with(kLeftKey)) {
        if (const auto v = positionOf(line.substr(kLeftKey.size())))
            s.Left = *v;
    }
}

// Single precision without undefined conversions: out-of-range values clamp, NaN becomes 0.
float toSingle(double v) {
    if (std::isnan(v))
        return 0;
    if (v > kSingleMax)
        return kSingleMax;
    if (v < -kSingleMax)
        return -kSingleMax;
    return static_cast<float>(v);
}

void appendLine(QByteArray& out, std::string_view key, std::string_view value) {
    out.append(key.data(), static_cast<qsizetype>(key.size()));
    out.append(value.data(), static_cast<qsizetype>(value.size()));
    out.append("\r\n");
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Links followed at most, as the system itself does.
constexpr int kMaxLinks = 40;

// The folder part of an absolute path.
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// A folder of this user's that its mode lets this user add entries to, also for root (a
// read-only folder means: leave it alone), on a file system that takes writes.
bool isOwnWritableFolder(const QByteArray& dir) {
    struct stat st {};
    if (::stat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR))
        return false;
    return ::faccessat(AT_FDCWD, dir.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The regular file a write of path replaces, when this user may replace it: path itself or,
// through links that all belong to this user, the file they lead to (see CanWriteInPlace).
std::optional<QByteArray> writableTarget(const QString& path) {
    QByteArray p = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const uid_t me = geteuid();
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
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
            if (n <= 0 || static_cast<std::size_t>(n) >= buf.size())
                return std::nullopt;
            QByteArray target(buf.data(), static_cast<qsizetype>(n));
            p = target.startsWith('/') ? target : folderOf(p) + '/' + target;
            continue;
        }
        if (!S_ISREG(st.st_mode) || st.st_uid != me || !(st.st_mode & S_IWUSR) ||
            !isOwnWritableFolder(folderOf(p)))
            return std::nullopt;
        return p;
    }
    return std::nullopt;
}

constexpr std::string_view kTempAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr qsizetype kTempSuffixLength = 6;

bool isTemporaryOf(const QString& entry, const QString& fileName) {
    if (entry.size() != fileName.size() + 1 + kTempSuffixLength || !entry.startsWith(fileName) ||
        entry.at(fileName.size()) != u'.')
        return false;
    for (qsizetype i = fileName.size() + 1; i < entry.size(); ++i) {
        const QChar c = entry.at(i);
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
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Replaces target whole: a new file beside it, written and synced, renamed over it. The rename
// replaces whatever the name holds by then, and follows no link.
bool replaceWhole(const QByteArray& target, const QByteArray& data) {
    struct stat old {};
    const bool replacing = lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    QByteArray temp;
    int fd = -1;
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
    bool ok = (!replacing || fchmod(fd, old.st_mode & 07777) == 0) && writeAll(fd, data) &&
              fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

} // namespace

bool FileExists(const QString& FileName) {
    if (FileName.isEmpty())
        return false;
    const QFileInfo fi(FileName);
    return fi.exists() || fi.isSymLink();
}

bool ReadSettingsFile(const QString& path, IniSettings& s) {
    // A pipe would block the start, a device never end.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;

    std::array<char, kMaxLineBytes + 1> buf{}; // readLine adds a terminating NUL
    for (bool first = true;; first = false) {
        const qint64 n = file.readLine(buf.data(), static_cast<qint64>(buf.size()));
        if (n <= 0)
            break;
        std::string_view line(buf.data(), static_cast<std::size_t>(n));
        if (first && line.starts_with(kByteOrderMark))
            line.remove_prefix(kByteOrderMark.size());
        if (!line.ends_with('\n') && !file.atEnd()) {
            // Too long: drop the rest of it as well.
            qint64 m = 0;
            do {
                m = file.readLine(buf.data(), static_cast<qint64>(buf.size()));
            } while (m > 0 && buf[static_cast<std::size_t>(m) - 1] != '\n');
            continue;
        }
        if (line.ends_with('\n'))
            line.remove_suffix(1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        applyLine(line, s);
    }
    return true;
}

bool WriteSettingsFile(const QString& path, const IniSettings& s) {
    QByteArray data;
    appendLine(data, kTopKey, platform::NumberToText(toSingle(s.Top)));
    appendLine(data, kLeftKey, platform::NumberToText(toSingle(s.Left)));
    for (const OptionKey& o : kOptions)
        appendLine(data, o.writeKey, s.*o.flag ? kTrue : kFalse);

    QDir().mkpath(QFileInfo(path).absolutePath());
    const std::optional<QByteArray> target = writableTarget(path);
    return target && replaceWhole(*target, data);
}

bool CanWriteInPlace(const QString& path) {
    return writableTarget(path).has_value();
}

bool IsInstalledCopy(const QString& exeDir, const QStringList& installBinDirs) {
    const auto same = [](const QString& a, const QString& b) {
        const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
        return !ca.isEmpty() ? ca == cb : QDir::cleanPath(a) == QDir::cleanPath(b);
    };
    for (const QString& bin : installBinDirs) {
        if (!bin.isEmpty() && same(exeDir, bin))
            return true;
    }
    return QFileInfo(QDir(exeDir).filePath(QStringLiteral("../share/kalnor/kalnor.html"))).isFile();
}

bool IsInstalledCopy(const QString& exeDir) {
#ifdef KALNOR_INSTALL_BINDIRS
    return IsInstalledCopy(exeDir, QString::fromUtf8(KALNOR_INSTALL_BINDIRS).split(u':'));
#else
    return IsInstalledCopy(exeDir, {});
#endif
}

SettingsPlace SettingsFilePlace(const QString& exeDir, const QString& configDir, bool installed) {
    const QString name = QString::fromLatin1(kIniFileName);
    const QString perUser = QDir(configDir).filePath(name);
    const QString own = installed ? perUser : QDir(exeDir).filePath(name);
    if (own == perUser || CanWriteInPlace(own))
        return {own, own};
    if (QFileInfo(perUser).isFile())
        return {perUser, perUser};
    return {own, perUser};
}

void RemoveLeftoverTemporaries(const QString& settingsFile) {
    QStringList files{QFileInfo(settingsFile).absoluteFilePath()};
    if (const auto target = writableTarget(settingsFile))
        files << QFile::decodeName(*target);
    for (const QString& file : files) {
        const QFileInfo fi(file);
        const QDir dir = fi.dir();
        const QStringList entries = dir.entryList({fi.fileName() + QStringLiteral(".*")},
                                                  QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& entry : entries) {
            if (!isTemporaryOf(entry, fi.fileName()))
                continue;
            const QByteArray p = QFile::encodeName(dir.filePath(entry));
            struct stat st {};
            if (lstat(p.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
                ::unlink(p.constData());
        }
    }
}

} // namespace kalnor
