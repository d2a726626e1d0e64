// Windows: the single-instance claim is a QLockFile "kalnor.lock" in the user's local
// application-data folder. A running copy keeps the file open without delete sharing for as long
// as it runs, so a file that can be opened for deletion is no running copy's lock, whatever it
// says (its copy was killed, even before it wrote it) and is taken over.
#include "platform/os/instancelock.h"

#include <QDir>
#include <QLockFile>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace kalnor::platform {
namespace {

// How long a copy that has just created its lock file may take to fill it.
constexpr std::chrono::milliseconds kCreatingCopyGrace{20};

QString lockPathIn(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(kLockFileName));
}

// Held by a running copy: the file is there and cannot be opened for deletion.
bool heldByRunningCopy(const QString& path) {
    const std::wstring w = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE h =
        CreateFileW(w.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

enum class Outcome { Held, OtherCopy, CannotLock };

Outcome claimIn(const QString& folder, std::unique_ptr<QLockFile>& held) {
    const QString path = lockPathIn(folder);
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto lock = std::make_unique<QLockFile>(path);
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            held = std::move(lock);
            return Outcome::Held;
        }
        if (lock->error() != QLockFile::LockFailedError)
            return Outcome::CannotLock;
        if (heldByRunningCopy(path))
            return Outcome::OtherCopy;
        std::this_thread::sleep_for(kCreatingCopyGrace);
        if (heldByRunningCopy(path))
            return Outcome::OtherCopy;
        // Nobody holds it: remove it and try again.
        const std::wstring w = QDir::toNativeSeparators(path).toStdWString();
        if (!DeleteFileW(w.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            return heldByRunningCopy(path) ? Outcome::OtherCopy : Outcome::CannotLock;
    }
    return Outcome::OtherCopy;
}

} // namespace

void QuietRuntimeFolderNotices() {}

QString RuntimeFolder() {
    return {};
}

QString PrivateLockFolder(bool make) {
    PWSTR local = nullptr;
    QString base;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local)))
        base = QDir::fromNativeSeparators(QString::fromWCharArray(local));
    CoTaskMemFree(local);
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
        if (const Outcome o = claimIn(own, lock_); o != Outcome::CannotLock) {
            if (o == Outcome::Held)
                lockPath_ = lockPathIn(own);
            return claim_ = o == Outcome::Held ? Claim::Held : Claim::OtherCopy;
        }
    }
    std::fputs(kNoLockNotice, stderr);
    return claim_ = Claim::NoLock;
}

} // namespace kalnor::platform
