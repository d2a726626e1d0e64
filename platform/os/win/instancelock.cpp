// Windows: the lock is LockFileEx on "kalnor.lock" in the user's local application-data folder,
// and a named mutex of the user's in the session's namespace, which no state of the files can
// stand in the way of; both held for as long as the process runs. Windows releases them when the
// process ends however it ends.
#include "platform/os/instancelockbackend.h"

#include "knownfolder.h"
#include "usersid.h"

#include <QByteArray>
#include <QDir>

#include <windows.h>

#include <string>
#include <vector>

namespace kalnor::platform {
namespace {

using Attempt = LockBackend::Attempt;

bool outOfHandles(DWORD error) {
    return error == ERROR_TOO_MANY_OPEN_FILES || error == ERROR_NO_SYSTEM_RESOURCES ||
           error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY;
}

class WinLockBackend final : public LockBackend {
public:
    WinLockBackend() = default;
    ~WinLockBackend() override {
        for (const HANDLE h : held_)
            CloseHandle(h); // each lock goes with its handle
    }
    WinLockBackend(const WinLockBackend&) = delete;
    WinLockBackend& operator=(const WinLockBackend&) = delete;

    // The mutex "Local\kalnor-<the user's SID>": in the session's own namespace, one per user.
    // Found there already, it is a running copy's (a mutex goes with the last process holding
    // it). One another user made first and keeps from this one is no copy of this user's: the
    // file decides then.
    Attempt trySessionLock() override {
        const std::wstring sid = UserSidOf(GetCurrentProcess());
        if (sid.empty())
            return Attempt::CannotLock;
        const std::wstring name = L"Local\\kalnor-" + sid;
        const HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
        const DWORD error = GetLastError();
        if (h == nullptr)
            return outOfHandles(error) ? Attempt::OutOfDescriptors : Attempt::CannotLock;
        if (error == ERROR_ALREADY_EXISTS) {
            CloseHandle(h);
            return Attempt::OtherCopy;
        }
        held_.push_back(h);
        return Attempt::Held;
    }

    QStringList candidateFolders() override {
        const QString base = KnownFolder(FOLDERID_LocalAppData);
        if (base.isEmpty())
            return {};
        const QString folder = base + QStringLiteral("/kalnor");
        if (!QDir().mkpath(folder) || !QDir(folder).exists())
            return {};
        return {folder};
    }

    // Shared for reading and writing, so that the next copy can open it to try the lock, but not
    // for deletion: nobody removes it while it is held. Only a plain file counts (no link or
    // junction followed, no device).
    Attempt tryLock(const QString& path) override {
        const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
        const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (outOfHandles(error))
                return Attempt::OutOfDescriptors;
            // Held open without the sharing every copy asks for (a copy of an older version
            // keeps it so): taken for a running copy rather than risking two.
            return error == ERROR_SHARING_VIOLATION ? Attempt::OtherCopy : Attempt::CannotLock;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            CloseHandle(h);
            return Attempt::CannotLock;
        }
        OVERLAPPED at{}; // the first byte: a lock past the end of the file is allowed
        if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            const DWORD error = GetLastError();
            CloseHandle(h);
            if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
                return Attempt::OtherCopy;
            return outOfHandles(error) ? Attempt::OutOfDescriptors : Attempt::CannotLock;
        }
        // For a person looking: the process id of the running copy, past the locked byte (which
        // the lock keeps others from reading). The lock does not depend on it.
        const QByteArray pid =
            " " + QByteArray::number(static_cast<qulonglong>(GetCurrentProcessId())) + "\r\n";
        DWORD written = 0;
        if (SetEndOfFile(h))
            WriteFile(h, pid.constData(), static_cast<DWORD>(pid.size()), &written, nullptr);
        held_.push_back(h);
        return Attempt::Held;
    }

private:
    std::vector<HANDLE> held_; // the session's mutex and the locked files' handles
};

} // namespace

std::unique_ptr<LockBackend> MakeLockBackend() {
    return std::make_unique<WinLockBackend>();
}

} // namespace kalnor::platform
