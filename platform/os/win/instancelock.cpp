// Windows: the single-instance claim is the system's lock (LockFileEx) on "kalnor.lock" in the
// user's local application-data folder, held for as long as the process runs. Windows releases
// it when the process ends however it ends, and the file is never removed: whoever holds the
// lock is the running copy, and there is nothing to take over.
#include "platform/os/instancelock.h"

#include "knownfolder.h"

#include <QByteArray>
#include <QDir>

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace kalnor::platform {

struct InstanceLock::Held {
    HANDLE file = INVALID_HANDLE_VALUE;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file); // the lock goes with the handle
    }
};

namespace {

enum class Outcome { Held, OtherCopy, CannotLock, OutOfHandles };

QString lockPathIn(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(kLockFileName));
}

bool outOfHandles(DWORD error) {
    return error == ERROR_TOO_MANY_OPEN_FILES || error == ERROR_NO_SYSTEM_RESOURCES ||
           error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY;
}

// The lock file opened (made when missing) and locked. Shared for reading and writing, so that
// the next copy can open it to try the lock, but not for deletion: nobody removes it while it is
// held. Only a plain file counts (no link or junction followed, no device).
Outcome lockIn(const QString& folder, HANDLE& held) {
    const std::wstring path = QDir::toNativeSeparators(lockPathIn(folder)).toStdWString();
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (outOfHandles(error))
            return Outcome::OutOfHandles;
        // Held open without the sharing every copy asks for (a copy of an older version keeps it
        // so): taken for a running copy rather than risking two.
        return error == ERROR_SHARING_VIOLATION ? Outcome::OtherCopy : Outcome::CannotLock;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(h);
        return Outcome::CannotLock;
    }
    OVERLAPPED at{}; // the first byte: a lock past the end of the file is allowed
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return Outcome::OtherCopy;
        return outOfHandles(error) ? Outcome::OutOfHandles : Outcome::CannotLock;
    }
    // For a person looking: the process id of the running copy, past the locked byte (which the
    // lock keeps others from reading). The lock does not depend on it.
    const QByteArray pid =
        " " + QByteArray::number(static_cast<qulonglong>(GetCurrentProcessId())) + "\r\n";
    DWORD written = 0;
    if (SetEndOfFile(h))
        WriteFile(h, pid.constData(), static_cast<DWORD>(pid.size()), &written, nullptr);
    held = h;
    return Outcome::Held;
}

// Whether another copy runs cannot be told, and a second copy must never run.
[[noreturn]] void endOutOfHandles() {
    std::fputs(kOutOfDescriptorsNotice, stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

QString RuntimeFolder() {
    return {};
}

QString PrivateLockFolder(bool make) {
    const QString base = KnownFolder(FOLDERID_LocalAppData);
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("/kalnor");
    if (make && !QDir().mkpath(folder))
        return {};
    return QDir(folder).exists() ? folder : QString();
}

InstanceLock::InstanceLock() = default;
InstanceLock::~InstanceLock() = default;

InstanceLock::Claim InstanceLock::claim() {
    if (decided_)
        return claim_;
    decided_ = true;
    if (const QString own = PrivateLockFolder(true); !own.isEmpty()) {
        auto held = std::make_unique<Held>();
        switch (lockIn(own, held->file)) {
        case Outcome::Held:
            held_ = std::move(held);
            lockPath_ = lockPathIn(own);
            return claim_ = Claim::Held;
        case Outcome::OtherCopy:
            return claim_ = Claim::OtherCopy;
        case Outcome::OutOfHandles:
            endOutOfHandles();
        case Outcome::CannotLock:
            break;
        }
    }
    std::fputs(kNoLockNotice, stderr);
    return claim_ = Claim::NoLock;
}

} // namespace kalnor::platform
