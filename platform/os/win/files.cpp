// Windows: the settings file's replacement through a temporary beside it, flushed, moved over
// the old file with write-through; nobody else's file (or a link to one) is touched. The folder
// part of a path is checked one folder at a time: a symbolic link or junction on the way is
// followed only when it belongs to this user or to the system (the profile's own junctions).
#include "platform/os/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kalnor::platform {

namespace {

// Links followed at most.
constexpr int kMaxLinks = 40;

constexpr std::string_view kTempAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr qsizetype kTempSuffixLength = 6;

std::wstring wide(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// A handle closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (valid())
            CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

// This process's user, as a security identifier.
const std::vector<BYTE>& currentUser() {
    static const std::vector<BYTE> user = [] {
        std::vector<BYTE> buf;
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return buf;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        buf.resize(size);
        if (size == 0 || !GetTokenInformation(token, TokenUser, buf.data(), size, &size))
            buf.clear();
        CloseHandle(token);
        return buf;
    }();
    return user;
}

PSID currentUserSid() {
    const auto& user = currentUser();
    return user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
}

// Whether the owner of the file or folder at path passes test; false when it cannot be read. A
// link is judged itself unless follow.
template <typename Test> bool ownerPasses(const std::wstring& path, bool follow, Test test) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const Handle h(CreateFileW(path.c_str(), READ_CONTROL,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, flags, nullptr));
    if (!h.valid())
        return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetSecurityInfo(h.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &sd) != ERROR_SUCCESS)
        return false;
    const bool passes = owner && test(owner);
    LocalFree(sd);
    return passes;
}

// The file or folder at path belongs to this user. A link is judged itself unless follow.
bool ownedByMe(const std::wstring& path, bool follow) {
    const PSID me = currentUserSid();
    return me && ownerPasses(path, follow, [me](PSID owner) { return EqualSid(owner, me) != 0; });
}

// A link or junction the system made: owned by LocalSystem, the Administrators or TrustedInstaller
// (as root's links on Linux).
bool ownedBySystem(const std::wstring& path) {
    return ownerPasses(path, false, [](PSID owner) {
        if (IsWellKnownSid(owner, WinLocalSystemSid) ||
            IsWellKnownSid(owner, WinBuiltinAdministratorsSid))
            return true;
        // NT SERVICE\TrustedInstaller: S-1-5-80-956008885-...
        const PSID_IDENTIFIER_AUTHORITY authority = GetSidIdentifierAuthority(owner);
        const SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        return std::equal(std::begin(nt.Value), std::end(nt.Value), authority->Value) &&
               *GetSidSubAuthorityCount(owner) > 0 && *GetSidSubAuthority(owner, 0) == 80;
    });
}

// Every folder from the drive down to folder (an absolute path) is there and no link or
// junction on the way belongs to someone else. With make, missing folders are created.
bool folderPathTrusted(const QString& folder, bool make) {
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    const QStringList parts = clean.split(u'/');
    if (parts.isEmpty() || (parts.first().isEmpty() && parts.size() < 4))
        return false;
    qsizetype first = 1;
    QString at = parts.first(); // "C:", or "" for "//server/share"
    if (at.isEmpty()) {
        at = QStringLiteral("//") + parts.value(2) + u'/' + parts.value(3);
        first = 4;
    }
    for (qsizetype i = first; i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue;
        at += u'/' + parts[i];
        const std::wstring w = wide(at);
        DWORD attr = GetFileAttributesW(w.c_str());
        if (attr == INVALID_FILE_ATTRIBUTES && make &&
            (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
            if (!CreateDirectoryW(w.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                return false;
            attr = GetFileAttributesW(w.c_str());
        }
        if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY))
            return false;
        if ((attr & FILE_ATTRIBUTE_REPARSE_POINT) && !ownedByMe(w, false) && !ownedBySystem(w))
            return false;
    }
    return true;
}

// What the access rights on path grant this user, asked as the system would.
bool granted(const std::wstring& path, DWORD wanted) {
    const SECURITY_INFORMATION what =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    GetFileSecurityW(path.c_str(), what, nullptr, 0, &size);
    if (size == 0)
        return false;
    std::vector<BYTE> sd(size);
    if (!GetFileSecurityW(path.c_str(), what, sd.data(), size, &size))
        return false;
    HANDLE process = nullptr, token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(),
                          TOKEN_IMPERSONATE | TOKEN_QUERY | TOKEN_DUPLICATE | STANDARD_RIGHTS_READ,
                          &process))
        return false;
    const bool duplicated = DuplicateToken(process, SecurityImpersonation, &token);
    CloseHandle(process);
    if (!duplicated)
        return false;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges;
    DWORD access = 0;
    BOOL ok = FALSE;
    const BOOL asked =
        AccessCheck(sd.data(), token, wanted, &mapping, &privileges, &privilegesSize, &access, &ok);
    CloseHandle(token);
    return asked && ok;
}

// A folder of this user's that this user may add files to. Windows ignores the read-only
// attribute of a folder; here it means, as a read-only folder does on Linux: leave it alone.
bool isOwnWritableFolder(const QString& dir) {
    const std::wstring w = wide(dir);
    const DWORD attr = GetFileAttributesW(w.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY) ||
        (attr & FILE_ATTRIBUTE_READONLY))
        return false;
    return ownedByMe(w, true) && granted(w, FILE_ADD_FILE | FILE_DELETE_CHILD | FILE_TRAVERSE);
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// The path a link leads to at the end, as the system resolves it.
QString finalPathOf(const std::wstring& link) {
    const Handle h(CreateFileW(link.c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid())
        return {};
    std::wstring buf(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h.get(), buf.data(), static_cast<DWORD>(buf.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n >= buf.size()) {
        buf.resize(n + 1);
        n = GetFinalPathNameByHandleW(h.get(), buf.data(), static_cast<DWORD>(buf.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    if (n == 0 || n >= buf.size())
        return {};
    QString p = QString::fromWCharArray(buf.data(), static_cast<qsizetype>(n));
    if (p.startsWith(QStringLiteral("\\\\?\\UNC\\")))
        p = QStringLiteral("\\\\") + p.mid(8);
    else if (p.startsWith(QStringLiteral("\\\\?\\")))
        p = p.mid(4);
    return QDir::fromNativeSeparators(p);
}

bool isTemporaryOf(const QString& entry, const QString& fileName) {
    if (entry.size() != fileName.size() + 1 + kTempSuffixLength ||
        !entry.startsWith(fileName, Qt::CaseInsensitive) || entry.at(fileName.size()) != u'.')
        return false;
    for (qsizetype i = fileName.size() + 1; i < entry.size(); ++i) {
        const QChar c = entry.at(i);
        if (c.unicode() > 0x7f ||
            kTempAlphabet.find(static_cast<char>(c.unicode())) == std::string_view::npos)
            return false;
    }
    return true;
}

bool writeAll(HANDLE h, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(data.size() - done, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(h, data.constData() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

std::optional<QByteArray> ReadSmallFile(const QString& path, qsizetype maxBytes) {
    // Opening does not wait (a pipe without a free instance fails at once); what was opened is
    // checked on the handle before anything is read.
    const Handle h(CreateFileW(wide(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    if (!h.valid() || GetFileType(h.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(h.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(h.get(), &size) ||
        size.QuadPart > maxBytes)
        return std::nullopt;
    // One byte more than allowed tells a file that grew since.
    QByteArray data(maxBytes + 1, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(data.size() - done, 1 << 20));
        DWORD n = 0;
        if (!ReadFile(h.get(), data.data() + done, chunk, &n, nullptr))
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    if (done > maxBytes)
        return std::nullopt;
    data.truncate(done);
    return data;
}

bool MakeFolders(const QString& path) {
    return folderPathTrusted(QFileInfo(path).absoluteFilePath(), true);
}

std::optional<QByteArray> WritableTarget(const QString& path) {
    QString p = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        if (!folderPathTrusted(folderOf(p), false))
            return std::nullopt;
        const std::wstring w = wide(p);
        const DWORD attr = GetFileAttributesW(w.c_str());
        if (attr == INVALID_FILE_ATTRIBUTES) {
            // Nothing there: a new file, unless a link led here.
            if (GetLastError() != ERROR_FILE_NOT_FOUND || hop > 0 ||
                !isOwnWritableFolder(folderOf(p)))
                return std::nullopt;
            return QFile::encodeName(p);
        }
        if (attr & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A symbolic link or junction: followed only when it is this user's own.
            if (!ownedByMe(w, false))
                return std::nullopt;
            const QString target = finalPathOf(w);
            if (target.isEmpty() || target.compare(p, Qt::CaseInsensitive) == 0)
                return std::nullopt;
            p = target;
            continue;
        }
        if ((attr & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) ||
            !ownedByMe(w, false) || !granted(w, FILE_GENERIC_WRITE | DELETE) ||
            !isOwnWritableFolder(folderOf(p)))
            return std::nullopt;
        return QFile::encodeName(p);
    }
    return std::nullopt;
}

bool ReplaceWhole(const QByteArray& target, const QByteArray& data) {
    const QString t = QFile::decodeName(target);
    if (!folderPathTrusted(folderOf(t), false) || !isOwnWritableFolder(folderOf(t)))
        return false;
    const std::wstring wt = wide(t);
    const DWORD old = GetFileAttributesW(wt.c_str());
    const bool replacing = old != INVALID_FILE_ATTRIBUTES && !(old & FILE_ATTRIBUTE_DIRECTORY);
    // The new file looks as the old one did (hidden stays hidden).
    const DWORD attributes =
        replacing ? (old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)) |
                        FILE_ATTRIBUTE_ARCHIVE
                  : FILE_ATTRIBUTE_NORMAL;
    std::wstring temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        QString name = t + u'.';
        for (qsizetype i = 0; i < kTempSuffixLength; ++i)
            name += QLatin1Char(kTempAlphabet[QRandomGenerator::global()->bounded(
                static_cast<quint32>(kTempAlphabet.size()))]);
        temp = wide(name);
        // Not shared while it is written; never an existing file.
        h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = writeAll(h, data) && FlushFileBuffers(h);
    ok = CloseHandle(h) && ok;
    ok = ok &&
         MoveFileExW(temp.c_str(), wt.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok;
}

void RemoveOwnTemporariesOf(const QString& file) {
    const QFileInfo fi(file);
    const QDir dir = fi.dir();
    const QStringList entries = dir.entryList({fi.fileName() + QStringLiteral(".*")},
                                              QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (!isTemporaryOf(entry, fi.fileName()))
            continue;
        const std::wstring w = wide(dir.filePath(entry));
        const DWORD attr = GetFileAttributesW(w.c_str());
        if (attr == INVALID_FILE_ATTRIBUTES ||
            (attr &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY)) ||
            !ownedByMe(w, false))
            continue;
        DeleteFileW(w.c_str());
    }
}

} // namespace kalnor::platform
