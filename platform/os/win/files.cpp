// Windows: the file service's primitives (filesbackend.h) on the wide (W) calls only, so that a
// path is UTF-16 from end to end and never passes through the ANSI code page. A folder is held by
// its path; a symbolic link or junction is told by its reparse-point attribute and leads where
// the system resolves it. Who owns an entry and what its access rights grant are asked of its
// security descriptor.
#include "platform/os/filesbackend.h"
#include "platform/os/win/fileattributes.h"

#include <QDir>

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kalnor::platform::files {

namespace {

// The path for the W calls: UTF-16 with the system's separators.
std::wstring wide(const QString& path) {
    // toStdWString() returns a string of its own, so callers may pass c_str() of the temporary
    // straight into a call: it lives until the end of that full expression.
    return QDir::toNativeSeparators(path).toStdWString();
}

std::wstring wideIn(const Folder& at, const QString& name) {
    // A root from openRoot() ends in a slash already, other paths need one put in: "C:/" and "a"
    // give "C:\a", "C:/a" and "b" give "C:\a\b".
    return wide(at.path.endsWith(u'/') ? at.path + name : at.path + u'/' + name);
}

// A handle closed when it goes.
class Handle {
public:
    // Takes ownership of h, which may be a failed call's result: test valid() before use.
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (valid())
            CloseHandle(h_);
    }
    // Not copyable, since two owners of one handle would close it twice, the second time perhaps
    // closing an unrelated object that got the same value.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Win32 calls report failure in two ways, CreateFileW with INVALID_HANDLE_VALUE and others
    // with null, so both count as no handle.
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    // Gives the handle up to the caller, who must close it; the destructor then finds an invalid
    // value and does nothing.
    HANDLE release() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }

private:
    HANDLE h_;
};

struct WinFile : File {
    explicit WinFile(HANDLE h) : handle(h) {}
    Handle handle;
};

HANDLE handleOf(File& f) {
    // The cast is unchecked: f must come from this backend's openForReading() or create(), which
    // make nothing but WinFile.
    return static_cast<WinFile&>(f).handle.get();
}

// This process's user, as a security identifier.
const std::vector<BYTE>& currentUser() {
    // Asked once, at the first call, and kept until the program ends. If the token cannot be read
    // the empty result is kept as well, and every later ownership test against this user answers
    // false.
    static const std::vector<BYTE> user = [] {
        std::vector<BYTE> buf;
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return buf;
        DWORD size = 0;
        // This first call has no buffer and is expected to fail; it is made for the size it
        // stores. A size still 0 means there is nothing to fetch.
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
    // The Sid is a pointer into the buffer of currentUser(), not a copy. It stays good because
    // that static buffer is never changed or freed while the program runs.
    return user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
}

// Whether the owner of the file or folder at path passes test; false when it cannot be read. A
// link is judged itself unless follow.
template <typename Test> bool ownerPasses(const std::wstring& path, bool follow, Test test) {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, so that the owner
    // read is the link's.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // READ_CONTROL is enough to read the owner, and sharing everything keeps this short look from
    // making another program's open, rename or delete fail.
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
    // owner points into sd, so the test has to run before sd is freed.
    const bool passes = owner && test(owner);
    LocalFree(sd);
    return passes;
}

bool ownedByMe(const std::wstring& path, bool follow) {
    const PSID me = currentUserSid();
    // The null check comes first because EqualSid needs two valid identifiers; with no known user
    // nothing counts as owned.
    return me && ownerPasses(path, follow, [me](PSID owner) { return EqualSid(owner, me) != 0; });
}

// Owned by LocalSystem, the Administrators or TrustedInstaller (as root's links on Linux).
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

// What the access rights on path grant this user, asked as the system would.
bool granted(const std::wstring& path, DWORD wanted) {
    // AccessCheck refuses a descriptor without owner and group, so both are read along with the
    // access list.
    const SECURITY_INFORMATION what =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    // Again a call for the size alone. Where the descriptor cannot be read, here or below, the
    // answer is "not granted", which facts() and folderFacts() turn into denied.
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
    // AccessCheck takes an impersonation token, not the process's primary one, hence the
    // duplicate. The process token is closed before the result is looked at, so that neither way
    // out leaks it.
    const bool duplicated = DuplicateToken(process, SecurityImpersonation, &token);
    CloseHandle(process);
    if (!duplicated)
        return false;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    // AccessCheck does not accept generic rights in the mask, so any are turned into the file
    // rights they stand for; specific rights such as FILE_ADD_FILE pass unchanged.
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges;
    DWORD access = 0;
    BOOL ok = FALSE;
    const BOOL asked =
        AccessCheck(sd.data(), token, wanted, &mapping, &privileges, &privilegesSize, &access, &ok);
    CloseHandle(token);
    // Two answers: asked says that the check itself worked, ok that all the wanted rights are
    // granted together. A failed check counts as a refusal.
    return asked && ok;
}

// The path a link leads to at the end, as the system resolves it.
QString finalPathOf(const std::wstring& link) {
    // No access right is needed to ask for a name. Without FILE_FLAG_OPEN_REPARSE_POINT the open
    // follows the whole chain of links, so a link whose target is missing or cannot be opened
    // gives an empty path.
    const Handle h(CreateFileW(link.c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid())
        return {};
    std::wstring buf(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h.get(), buf.data(), static_cast<DWORD>(buf.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // When the buffer is too small n is the size needed with the terminator; on success it is the
    // length without it. So n below buf.size() means the path is whole, and the check after the
    // second call catches a path that grew in between.
    if (n >= buf.size()) {
        buf.resize(n + 1);
        n = GetFinalPathNameByHandleW(h.get(), buf.data(), static_cast<DWORD>(buf.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    if (n == 0 || n >= buf.size())
        return {};
    QString p = QString::fromWCharArray(buf.data(), static_cast<qsizetype>(n));
    // The UNC form is tested first because it begins with the shorter prefix too.
    // "\\?\UNC\server\share" loses 8 characters and becomes "\\server\share"; "\\?\C:\a" loses 4
    // and becomes "C:\a".
    if (p.startsWith(QStringLiteral("\\\\?\\UNC\\")))
        p = QStringLiteral("\\\\") + p.mid(8);
    else if (p.startsWith(QStringLiteral("\\\\?\\")))
        p = p.mid(4);
    return QDir::fromNativeSeparators(p);
}

// The most bytes one ReadFile or WriteFile is given, 1073741824. Their count is a 32-bit DWORD, so
// a larger qint64 has to be cut down before the cast: 4294967296 would otherwise become 0.
constexpr DWORD kChunkMax = DWORD{1} << 30;

class WinBackend final : public Backend {
public:
    Qt::CaseSensitivity nameCase() const override { return Qt::CaseInsensitive; }

    // Splits an absolute path into its root, which must exist as a folder, and the names below it.
    // Relative paths, a lone "/" and "C:name" give null, and rest is set only on success.
    std::unique_ptr<Folder> openRoot(const QString& absolute, QStringList& rest) override {
        const QString p = QDir::fromNativeSeparators(absolute);
        QStringList parts = p.split(u'/');
        QString root;
        if (p.startsWith(QStringLiteral("//"))) {
            // "//server/share/..."
            if (parts.size() < 4 || parts[2].isEmpty() || parts[3].isEmpty())
                return nullptr;
            // "//server/share/a" splits into "", "", "server", "share", "a": the first four make
            // the root "//server/share/" and rest is "a". Server and share stay together, as a
            // server alone is no folder.
            root = QStringLiteral("//") + parts[2] + u'/' + parts[3] + u'/';
            parts.erase(parts.begin(), parts.begin() + 4);
        } else if (parts.first().size() == 2 && parts.first().at(1) == u':' &&
                   parts.first().at(0).isLetter()) {
            // "C:/a/b" gives the root "C:/" and rest "a", "b". The slash matters: "C:" alone means
            // the current folder on that drive. For "C:/" rest holds one empty name.
            root = parts.takeFirst() + u'/';
        } else {
            return nullptr;
        }
        const DWORD attr = GetFileAttributesW(wide(root).c_str());
        if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY))
            return nullptr;
        auto folder = std::make_unique<Folder>();
        folder->path = root;
        rest = parts;
        return folder;
    }

    std::unique_ptr<Folder> enter(const Folder& at, const QString& name) override {
        const DWORD attr = GetFileAttributesW(wideIn(at, name).c_str());
        // A link or junction to a folder carries the directory attribute too, so it is refused by
        // its reparse point; linkTarget() tells where it leads.
        if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY) ||
            (attr & FILE_ATTRIBUTE_REPARSE_POINT))
            return nullptr;
        return std::make_unique<Folder>();
    }

    bool makeFolder(const Folder& at, const QString& name) override {
        // A name already there counts as success, so two callers making the same folder both
        // succeed. A file of that name gives the same error; enter() is what refuses it.
        return CreateDirectoryW(wideIn(at, name).c_str(), nullptr) ||
               GetLastError() == ERROR_ALREADY_EXISTS;
    }

    QString linkTarget(const Folder& at, const QString& name) override {
        return finalPathOf(wideIn(at, name));
    }

    Facts facts(const Folder& at, const QString& name) override {
        const std::wstring w = wideIn(at, name);
        Facts f;
        const DWORD attr = GetFileAttributesW(w.c_str());
        if (attr == INVALID_FILE_ATTRIBUTES) {
            // None is kept for a name that is surely absent. Any other failure, such as access
            // denied or a missing parent folder, is Other, so that it is not taken for a free
            // name.
            f.kind =
                GetLastError() == ERROR_FILE_NOT_FOUND ? Facts::Kind::None : Facts::Kind::Other;
            return f;
        }
        f.readOnly = (attr & FILE_ATTRIBUTE_READONLY) != 0;
        // Links come before folders because a junction has both attributes. GetFileAttributesW
        // describes the link itself, and the owner is asked of the link as well.
        if (attr & FILE_ATTRIBUTE_REPARSE_POINT) {
            f.kind = Facts::Kind::Link;
            f.mine = ownedByMe(w, false);
            f.system = !f.mine && ownedBySystem(w);
            return f;
        }
        if (attr & FILE_ATTRIBUTE_DIRECTORY) {
            f.kind = Facts::Kind::Folder;
            return f;
        }
        if (attr & FILE_ATTRIBUTE_DEVICE) {
            f.kind = Facts::Kind::Other;
            return f;
        }
        f.kind = Facts::Kind::File;
        f.mine = ownedByMe(w, false);
        // Both rights are needed together: a file that may be written but not deleted is denied.
        // So is one whose descriptor cannot be read.
        f.denied = !granted(w, FILE_GENERIC_WRITE | DELETE);
        f.looks = LooksOfAttributes(attr);
        return f;
    }

    Facts folderFacts(const Folder& folder) override {
        // Windows ignores a folder's read-only attribute; here it means, as a read-only folder
        // does on Linux: leave it alone.
        const std::wstring w = wide(folder.path);
        Facts f;
        const DWORD attr = GetFileAttributesW(w.c_str());
        if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
            f.kind = Facts::Kind::Other;
            return f;
        }
        f.kind = Facts::Kind::Folder;
        f.readOnly = (attr & FILE_ATTRIBUTE_READONLY) != 0;
        // Follows links, unlike facts(): the question is about the folder that files would be put
        // in.
        f.mine = ownedByMe(w, true);
        f.denied = !granted(w, FILE_ADD_FILE | FILE_DELETE_CHILD | FILE_TRAVERSE);
        return f;
    }

    QStringList list(const Folder& folder) override {
        QStringList names;
        WIN32_FIND_DATAW found{};
        // FindExInfoBasic leaves out the 8.3 names, which are not used here. A folder that cannot
        // be listed and an empty one both give an empty list.
        const HANDLE h =
            FindFirstFileExW(wideIn(folder, QStringLiteral("*")).c_str(), FindExInfoBasic, &found,
                             FindExSearchNameMatch, nullptr, 0);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do {
            const QString name = QString::fromWCharArray(found.cFileName);
            if (name != u"." && name != u"..")
                names << name;
        } while (FindNextFileW(h, &found));
        FindClose(h);
        return names;
    }

    Opened openForReading(const QString& path) override {
        // Opening does not wait (a pipe without a free instance fails at once); what was opened
        // is told on the handle.
        Opened o;
        const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return o;
        o.file = std::make_unique<WinFile>(h);
        BY_HANDLE_FILE_INFORMATION info{};
        LARGE_INTEGER size{};
        // The order counts: disk file first, so that a pipe or device is not asked for file
        // information, and the size last. For anything found not regular before that, size stays
        // 0.
        o.regular = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                    !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && GetFileSizeEx(h, &size);
        o.size = size.QuadPart;
        return o;
    }

    qint64 read(File& file, char* into, qint64 most) override {
        DWORD n = 0;
        // May return fewer bytes than asked, so a caller loops: 0 is the end of a file, -1 a
        // failure.
        if (!ReadFile(handleOf(file), into, static_cast<DWORD>(std::min<qint64>(most, kChunkMax)),
                      &n, nullptr))
            return -1;
        return n;
    }

    std::unique_ptr<File> create(const Folder& at, const QString& name, const Looks* keep,
                                 bool& exists) override {
        // The new file looks as the old one did, and is not shared while it is written.
        const HANDLE h = CreateFileW(wideIn(at, name).c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, AttributesOfNewFile(keep), nullptr);
        // Read at once, before another call can replace it.
        const DWORD error = GetLastError();
        exists = h == INVALID_HANDLE_VALUE &&
                 (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
        if (h == INVALID_HANDLE_VALUE)
            return nullptr;
        return std::make_unique<WinFile>(h);
    }

    qint64 write(File& file, const char* from, qint64 size) override {
        DWORD written = 0;
        // Writes at most kChunkMax bytes and returns how many, so the caller goes on from there
        // with the rest.
        if (!WriteFile(handleOf(file), from, static_cast<DWORD>(std::min<qint64>(size, kChunkMax)),
                       &written, nullptr))
            return -1;
        return written;
    }

    // FlushFileBuffers needs a handle opened for writing, so this is for files from create(), not
    // from openForReading().
    bool sync(File& file) override { return FlushFileBuffers(handleOf(file)); }

    bool close(std::unique_ptr<File> file) override {
        // Released first, so that the destructor does not close it a second time; closing here
        // rather than there lets a failure reach the caller.
        return CloseHandle(static_cast<WinFile&>(*file).handle.release());
    }

    bool rename(const Folder& at, const QString& from, const QString& to) override {
        // Without MOVEFILE_REPLACE_EXISTING an existing target would make the move fail.
        // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk, which syncFolder()
        // relies on.
        return MoveFileExW(wideIn(at, from).c_str(), wideIn(at, to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }

    void syncFolder(const Folder&) override {} // the rename was written through

    bool remove(const Folder& at, const QString& name) override {
        // Removes a file, or a symbolic link to a file without touching its target; it fails for
        // folders and read-only files.
        return DeleteFileW(wideIn(at, name).c_str());
    }
};

} // namespace

Backend& System() {
    // One instance for the whole program, made at the first call; it has no fields, so nothing is
    // carried from one call to the next.
    static WinBackend backend;
    return backend;
}

} // namespace kalnor::platform::files
