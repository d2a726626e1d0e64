// The Windows backends: the settings file replaced whole or not at all even when its writer is
// killed, a read-only file told by its attribute and left alone, the hidden and not-indexed
// attributes kept over a replacement, leftover temporaries removed, the settings place of a
// portable and an installed copy, paths the ANSI code page cannot spell, the single-instance lock
// that no killed copy can jam, that only one of many copies started at once takes and that no
// state of the files switches off (the session's mutex), only small regular files read, and the
// date watch woken by the system's clock and resume broadcasts, and the channel a later start
// summons the running copy by: a line arrives, a longer one arrives cut, a slow client holds
// nobody up for long, and the pipe's name is taken by its first maker only.
#include "calculator/settings.h"
#include "calculator/settingsplace.h"
#include "platform/os/datewatch.h"
#include "platform/os/files.h"
#include "platform/os/filesbackend.h"
#include "platform/os/instancelock.h"
#include "platform/os/instancelockbackend.h"
#include "platform/os/nativewindow.h"
#include "platform/os/places.h"
#include "platform/os/summonsbackend.h"
#include "platform/os/twodigityear.h"
#include "platform/os/win/fileattributes.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using kalnor::platform::InstanceLock;
using Claim = InstanceLock::Claim;

// The helper program must lie in the same folder as the test program.
QString helper() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/winbackend_helper.exe");
}

// Starts the helper and waits until it says it is at work.
void startHelper(QProcess& p, const QStringList& args) {
    // ASSERT can be used only in a function that returns void, so the process is handed in by the
    // caller rather than returned.
    p.start(helper(), args);
    ASSERT_TRUE(p.waitForStarted(10000)) << qPrintable(p.errorString());
    ASSERT_TRUE(p.waitForReadyRead(10000));
    // For "lock" the word comes after the claim has succeeded, so the lock is certainly held from
    // here on. For "write" it comes just before the first replacement.
    ASSERT_TRUE(p.readAllStandardOutput().startsWith("ready"));
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// The size and the two letters must match what the helper writes. A short file fails on its size,
// and a mixture of old and new fails because neither letter fills it.
bool wholeContent(const QByteArray& data) {
    return data.size() == 256 * 1024 &&
           (data.count('a') == data.size() || data.count('b') == data.size());
}

// The two-digit years follow the user's own setting, changed while the program runs too.
TEST(WinTwoDigitYear, FollowsTheUsersSetting) {
    const int before = kalnor::platform::TwoDigitYearMax();
    EXPECT_GE(before, 99);
    EXPECT_LE(before, 9999);
    if (!SetCalendarInfoW(LOCALE_USER_DEFAULT, CAL_GREGORIAN, CAL_ITWODIGITYEARMAX, L"2079"))
        GTEST_SKIP() << "this system keeps no such setting (SetCalendarInfoW fails: Wine 8 has "
                        "it as a stub and always answers 2049)";
    const int changed = kalnor::platform::TwoDigitYearMax();
    const std::wstring old = std::to_wstring(before);
    SetCalendarInfoW(LOCALE_USER_DEFAULT, CAL_GREGORIAN, CAL_ITWODIGITYEARMAX, old.c_str());
    EXPECT_EQ(changed, 2079);
    EXPECT_EQ(kalnor::platform::TwoDigitYearMax(), before);
}

TEST(WinFiles, AKilledWriterLeavesTheOldOrTheNewFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kalnor.ini"));
    ASSERT_TRUE(kalnor::platform::ReplaceWhole(path, QByteArray(256 * 1024, 'a')));
    for (int round = 0; round < 8; ++round) {
        QProcess writer;
        startHelper(writer, {QStringLiteral("write"), path});
        QTest::qWait(30 + 17 * round);
        writer.kill(); // TerminateProcess: no chance to tidy up
        ASSERT_TRUE(writer.waitForFinished(10000));
        EXPECT_TRUE(wholeContent(contents(path))) << "round " << round;
    }
    // What the killed writers left beside it goes at the next start.
    kalnor::RemoveLeftoverTemporaries(path);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kalnor.ini")});
}

TEST(WinFiles, AReadOnlyFileStaysAsItIs) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kalnor.ini"));
    ASSERT_TRUE(kalnor::platform::ReplaceWhole(path, "old\r\n"));
    const std::wstring w = QDir::toNativeSeparators(path).toStdWString();
    ASSERT_TRUE(SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(kalnor::platform::WritableTarget(path).has_value());
    EXPECT_FALSE(kalnor::WriteSettingsFile(path, kalnor::IniSettings{}));
    EXPECT_EQ(contents(path), "old\r\n");
    EXPECT_NE(GetFileAttributesW(w.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Windows' access check ignores the read-only attribute (Wine's refuses the write, and so hides a
// missing check): the backend tells the attribute itself, or every save would go over a read-only
// kalnor.ini instead of to the user's own file.
TEST(WinFiles, TheBackendTellsAReadOnlyFileByItsAttribute) {
    namespace files = kalnor::platform::files;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kalnor.ini"));
    ASSERT_TRUE(kalnor::platform::ReplaceWhole(path, "old\r\n"));
    const std::wstring w = QDir::toNativeSeparators(path).toStdWString();
    files::Backend& b = files::System();
    QStringList rest;
    std::unique_ptr<files::Folder> folder = b.openRoot(dir.path(), rest);
    ASSERT_TRUE(folder);
    for (const QString& name : rest) {
        if (name.isEmpty())
            continue;
        std::unique_ptr<files::Folder> next = b.enter(*folder, name);
        ASSERT_TRUE(next) << name.toStdString();
        next->path =
            folder->path + (folder->path.endsWith(u'/') ? QString() : QStringLiteral("/")) + name;
        folder = std::move(next);
    }
    for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_READONLY}}) {
        SCOPED_TRACE(attributes);
        ASSERT_TRUE(SetFileAttributesW(w.c_str(), attributes));
        const files::Facts f = b.facts(*folder, QStringLiteral("kalnor.ini"));
        EXPECT_EQ(f.kind, files::Facts::Kind::File);
        EXPECT_EQ(f.readOnly, attributes == FILE_ATTRIBUTE_READONLY);
    }
    SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A replacement keeps the hidden and the not-indexed attributes a user gave the file, and adds
// neither. Wine's file system keeps the hidden one only: the not-indexed one is seen on the disk
// on Windows itself, and through the backend's reading and making of attributes here.
TEST(WinFiles, AReplacementKeepsTheHiddenAndNotIndexedAttributes) {
    namespace files = kalnor::platform::files;
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kalnor.ini"));
    const std::wstring w = QDir::toNativeSeparators(path).toStdWString();
    for (const DWORD given : {DWORD{0}, DWORD{FILE_ATTRIBUTE_HIDDEN},
                              DWORD{FILE_ATTRIBUTE_NOT_CONTENT_INDEXED}, kKept}) {
        SCOPED_TRACE(given);
        const files::Looks looks = files::LooksOfAttributes(given | FILE_ATTRIBUTE_ARCHIVE);
        EXPECT_EQ(looks.hidden, (given & FILE_ATTRIBUTE_HIDDEN) != 0);
        EXPECT_EQ(looks.notIndexed, (given & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED) != 0);
        EXPECT_EQ(files::AttributesOfNewFile(&looks) & kKept, given);

        ASSERT_TRUE(kalnor::platform::ReplaceWhole(path, "old\r\n"));
        ASSERT_TRUE(SetFileAttributesW(w.c_str(), given ? given : FILE_ATTRIBUTE_NORMAL));
        const DWORD onDisk = GetFileAttributesW(w.c_str()) & kKept;
        ASSERT_EQ(onDisk & FILE_ATTRIBUTE_HIDDEN, given & FILE_ATTRIBUTE_HIDDEN);
        ASSERT_TRUE(kalnor::WriteSettingsFile(path, kalnor::IniSettings{}));
        EXPECT_NE(contents(path), "old\r\n");
        EXPECT_EQ(GetFileAttributesW(w.c_str()) & kKept, onDisk);
        SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(QFile::remove(path));
    }
    EXPECT_EQ(files::AttributesOfNewFile(nullptr), DWORD{FILE_ATTRIBUTE_NORMAL});
}

TEST(WinFiles, WritesTheSevenLinesWithCrLfAndReplacesInPlace) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kalnor.ini"));
    kalnor::IniSettings s;
    s.Top = 1200;
    s.Left = 345.5;
    s.mnu22 = true;
    ASSERT_TRUE(kalnor::WriteSettingsFile(path, s));
    ASSERT_TRUE(kalnor::WriteSettingsFile(path, s)); // over the existing file
    // Names are padded to ten characters before the equals sign, switches are written as True or
    // False, and each line ends in CR LF, the last one too. A whole number has no decimals: 1200,
    // but 345.5.
    EXPECT_EQ(contents(path), QByteArray("Top       =1200\r\nLeft      =345.5\r\n"
                                         "mnu21     =False\r\nmnu22     =True\r\n"
                                         "mnu23     =False\r\nmnu24     =False\r\n"
                                         "mnu25     =False\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kalnor.ini")});
}

TEST(WinFiles, OnlyTheWritersOwnTemporariesAreRemoved) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kalnor.ini"));
    // The shape that counts as the writer's own: the file's full name, a dot, then six letters or
    // digits.
    const QStringList left = {QStringLiteral("kalnor.ini.aB3xYz"),
                              QStringLiteral("kalnor.ini.Q1w2E3")};
    // Each name misses that shape in one way: a suffix of three characters, one of eight, one with
    // a hyphen, and a fitting suffix on another file's name.
    const QStringList kept = {
        QStringLiteral("kalnor.ini.bak"), QStringLiteral("kalnor.ini.toolong1"),
        QStringLiteral("kalnor.ini.ab-def"), QStringLiteral("other.ini.abcdef")};
    for (const QString& name : left + kept) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    kalnor::platform::RemoveOwnTemporariesOf(path);
    QStringList expected = kept;
    // Both lists are sorted by the same rule, so the order in which the folder is listed does not
    // matter.
    expected.sort(Qt::CaseInsensitive);
    QStringList found = QDir(dir.path()).entryList(QDir::Files);
    found.sort(Qt::CaseInsensitive);
    EXPECT_EQ(found, expected);
}

TEST(WinPlaces, APortableCopyKeepsItsFileBesideItAnInstalledOneInAppData) {
    QTemporaryDir portable, installed;
    {
        QFile uninstaller(installed.filePath(QStringLiteral("uninstall.exe")));
        ASSERT_TRUE(uninstaller.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(kalnor::platform::InstalledBySetup(portable.path()));
    EXPECT_TRUE(kalnor::platform::InstalledBySetup(installed.path()));
    EXPECT_TRUE(kalnor::IsInstalledCopy(installed.path()));
    const QString appData = kalnor::platform::UserSettingsFolder();
    EXPECT_TRUE(appData.endsWith(QStringLiteral("/AppData/Roaming/kalnor"), Qt::CaseInsensitive))
        << qPrintable(appData);

    const kalnor::SettingsPlace p(portable.path(), appData, false);
    EXPECT_EQ(p.read(), QDir(portable.path()).filePath(QStringLiteral("kalnor.ini")));
    EXPECT_EQ(p.write(), p.read());
    const auto i = kalnor::SettingsPlace::OfCopyIn(installed.path(), appData);
    EXPECT_EQ(i.write(), QDir(appData).filePath(QStringLiteral("kalnor.ini")));
}

// Names a page cannot spell. The run under each page checks it has the page it was started
// with (KALNOR_TEST_ACP), and that some of the names lie outside it.
bool ansiCanSpell(const QString& name) {
    const std::wstring w = name.toStdWString();
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.c_str(),
                                      static_cast<int>(w.size()), nullptr, 0, nullptr, &lost);
    return n > 0 && !lost;
}

// Paths cross the file service as UTF-16: the settings are saved, read back, tidied and moved to
// the user's own file in folders named 日本, Ωmega and Zoë, under the Western (1252) and the
// Japanese (932) ANSI code page alike (tests/windows/CMakeLists.txt runs it under both).
TEST(WinPaths, SettingsLiveInFoldersTheAnsiCodePageCannotSpell) {
    const QString page = qEnvironmentVariable("KALNOR_TEST_ACP");
    const QStringList names = {QStringLiteral("日本"), QStringLiteral("Ωmega"),
                               QStringLiteral("Zoë")};
    if (!page.isEmpty()) {
        ASSERT_EQ(GetACP(), page.toUInt());
        EXPECT_FALSE(std::all_of(names.begin(), names.end(), ansiCanSpell));
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kalnor::IniSettings s;
    s.Top = 1200;
    s.Left = 345.5;
    s.mnu22 = true;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString() + (ansiCanSpell(name) ? "" : " (outside the page)"));
        const QString exeDir = dir.filePath(name),
                      userFolder = dir.filePath(name + QStringLiteral("/user"));
        const QString beside = exeDir + QStringLiteral("/kalnor.ini");
        ASSERT_TRUE(QDir().mkpath(exeDir));
        {
            QFile leftover(beside + QStringLiteral(".aB3xYz"));
            ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        }
        kalnor::SettingsPlace place(exeDir, userFolder, false);
        EXPECT_EQ(place.write(), beside);
        ASSERT_TRUE(place.Save(s, true));
        kalnor::IniSettings read;
        ASSERT_TRUE(kalnor::ReadSettingsFile(place.read(), read));
        EXPECT_EQ(read, s);
        EXPECT_EQ(kalnor::platform::WritableTarget(beside), beside);
        EXPECT_EQ(QDir(exeDir).entryList(QDir::Files), QStringList{QStringLiteral("kalnor.ini")});

        // A read-only file there is read, and the saves go to the user's own file.
        const std::wstring w = QDir::toNativeSeparators(beside).toStdWString();
        ASSERT_TRUE(SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_READONLY));
        kalnor::SettingsPlace readOnly(exeDir, userFolder, false);
        EXPECT_EQ(readOnly.read(), beside);
        EXPECT_EQ(readOnly.write(), userFolder + QStringLiteral("/kalnor.ini"));
        s.mnu24 = true;
        EXPECT_TRUE(readOnly.Save(s, true));
        kalnor::IniSettings again;
        ASSERT_TRUE(kalnor::ReadSettingsFile(readOnly.write(), again));
        EXPECT_EQ(again, s);
        EXPECT_EQ(kalnor::SettingsPlace(exeDir, userFolder, false).read(), readOnly.write());
        SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
        s.mnu24 = false;
    }
}

class WinLock : public ::testing::Test {
protected:
    void SetUp() override {
        const QStringList folders = kalnor::platform::MakeLockBackend()->candidateFolders();
        ASSERT_EQ(folders.size(), 1);
        folder_ = folders.front();
        QFile::remove(lockPath());
    }
    QString lockPath() const { return QDir(folder_).filePath(QStringLiteral("kalnor.lock")); }
    QString folder_;
};

TEST_F(WinLock, ARunningCopyHoldsItAndAKilledOneJamsNothing) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QProcess copy;
        startHelper(copy, {QStringLiteral("lock")});
        {
            // The inner block ends this refused lock before the running copy's file is examined
            // and the copy is killed.
            InstanceLock second; // a second start while the first runs
            EXPECT_EQ(second.claim(), Claim::OtherCopy);
            EXPECT_FALSE(second.held());
        }
        // The running copy's file is never removed, by it or by anyone else while it is held.
        EXPECT_FALSE(QFile::remove(lockPath()));
        copy.kill(); // TerminateProcess: the system frees the lock
        ASSERT_TRUE(copy.waitForFinished(10000));
        // The file outlives its holder, so its existence cannot mean that the lock is taken; the
        // claim below has to succeed with the file still there.
        ASSERT_TRUE(QFile::exists(lockPath())); // the killed copy left its file
        // Released at the end of each round, which is what lets the next round's helper claim the
        // lock.
        InstanceLock next;
        EXPECT_EQ(next.claim(), Claim::Held);
        EXPECT_TRUE(next.held());
        EXPECT_EQ(QDir::fromNativeSeparators(next.lockFilePath()), lockPath());
    }
    EXPECT_TRUE(QFile::exists(lockPath())); // nor by a copy that ends
}

TEST_F(WinLock, WhatTheFileHoldsDoesNotMatter) {
    // An empty file, bytes that are not text, and a line with a number: a claim must succeed over
    // all three.
    for (const QByteArray& junk :
         {QByteArray(), QByteArray("not a lock\n\xff\xfe"), QByteArray("4294967295\r\n")}) {
        {
            QFile f(lockPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(junk);
        }
        InstanceLock lock;
        EXPECT_EQ(lock.claim(), Claim::Held) << junk.size();
        // The lock belongs to one InstanceLock object, not to the process: a second object in the
        // same process is refused as well.
        InstanceLock other; // this copy holds it now
        EXPECT_EQ(other.claim(), Claim::OtherCopy);
    }
}

// Copies started at once, each as a helper that runs unless another copy does: how many ran, and
// how many ended as second copies (status 2).
struct Starts {
    int running = 0, refused = 0;
};

Starts startAtOnce(int copies) {
    std::vector<std::unique_ptr<QProcess>> started;
    for (int i = 0; i < copies; ++i) {
        started.push_back(std::make_unique<QProcess>());
        started.back()->start(helper(), {QStringLiteral("lock")});
    }
    Starts starts;
    for (auto& c : started) {
        EXPECT_TRUE(c->waitForStarted(10000));
        // A running copy says "ready" and stays; the others end with 2 (another copy runs).
        QByteArray said;
        QDeadlineTimer limit(20000);
        while (c->state() != QProcess::NotRunning && !said.startsWith("ready") &&
               !limit.hasExpired()) {
            c->waitForReadyRead(100);
            said += c->readAllStandardOutput();
        }
        if (said.startsWith("ready"))
            ++starts.running;
        else if (c->state() == QProcess::NotRunning && c->exitCode() == 2)
            ++starts.refused;
    }
    for (auto& c : started) {
        c->kill();
        c->waitForFinished(10000);
    }
    return starts;
}

// Many copies started at once: exactly one holds the lock.
TEST_F(WinLock, OfCopiesStartedAtOnceExactlyOneRuns) {
    for (int round = 0; round < 3; ++round) {
        const Starts starts = startAtOnce(6);
        EXPECT_EQ(starts.running, 1) << "round " << round;
        EXPECT_EQ(starts.refused, 5) << "round " << round;
    }
}

// No state of the files switches single instance off: with a folder at the lock file's place,
// or a file at the lock folder's, the session's own mutex still lets one copy of five run (five
// ran, and the notice went to a stderr nobody sees).
TEST_F(WinLock, NoStateOfTheFilesLetsASecondCopyRun) {
    // A folder where the lock file goes.
    ASSERT_TRUE(QDir().mkpath(lockPath()));
    const Starts afterFolder = startAtOnce(5);
    EXPECT_EQ(afterFolder.running, 1);
    EXPECT_EQ(afterFolder.refused, 4);
    ASSERT_TRUE(QDir().rmdir(lockPath()));
    // A file where the lock folder goes.
    ASSERT_TRUE(QDir(folder_).removeRecursively());
    {
        QFile blocker(folder_);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(kalnor::platform::MakeLockBackend()->candidateFolders().isEmpty());
    const Starts afterFile = startAtOnce(5);
    EXPECT_EQ(afterFile.running, 1);
    EXPECT_EQ(afterFile.refused, 4);
    ASSERT_TRUE(QFile::remove(folder_));
    ASSERT_TRUE(QDir().mkpath(folder_));
    // The mutex goes with the copy holding it: the next start runs, and holds the file too.
    InstanceLock next;
    EXPECT_EQ(next.claim(), Claim::Held);
    EXPECT_EQ(QDir::fromNativeSeparators(next.lockFilePath()), lockPath());
}

TEST(WinFiles, OnlyASmallRegularFileIsRead) {
    using kalnor::platform::ReadSmallFile;
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.ini"));
    {
        QFile f(small);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Fourteen bytes: three letters, seven spaces, the equals sign, the digit, CR and LF. The
        // limits of 14 and 13 below show that a file of exactly the limit is still read and one
        // byte more is refused.
        f.write("Top       =1\r\n");
    }
    EXPECT_EQ(ReadSmallFile(small, 64), QByteArray("Top       =1\r\n"));
    EXPECT_EQ(ReadSmallFile(small, 14), QByteArray("Top       =1\r\n"));
    EXPECT_FALSE(ReadSmallFile(small, 13).has_value());
    EXPECT_FALSE(ReadSmallFile(dir.path(), 64).has_value()); // a folder
    EXPECT_FALSE(ReadSmallFile(dir.filePath(QStringLiteral("none")), 64).has_value());
    EXPECT_FALSE(ReadSmallFile(QStringLiteral("NUL"), 64).has_value()); // a device

    // A huge file (sparse, 10 GB) is refused without being read.
    const QString huge = dir.filePath(QStringLiteral("huge.ini"));
    {
        const std::wstring w = QDir::toNativeSeparators(huge).toStdWString();
        const HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD ignored = 0;
        // Marks the file sparse, so that the great length set next need not take up that much disk
        // space.
        DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
        LARGE_INTEGER size{};
        // 10 x 2^30 bytes. The LL keeps the shift in 64 bits; a 32-bit int cannot hold the result.
        size.QuadPart = 10LL << 30;
        EXPECT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h));
        CloseHandle(h);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReadSmallFile(huge, 64 * 1024).has_value());
    // The refusal alone would not show that the size is checked first; the time limit catches a
    // reader that goes through the file before giving up.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // A named pipe whose server never writes: refused, not waited on.
    const std::wstring pipe = L"\\\\.\\pipe\\kalnor-test-" + std::to_wstring(GetCurrentProcessId());
    // The server end stays open in this process and sends nothing, so a plain blocking read from
    // the pipe would hang the test.
    const HANDLE server =
        CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReadSmallFile(QString::fromStdWString(pipe), 64).has_value());
    CloseHandle(server);
}

TEST(WinFiles, MakeFoldersMakesTheWholePath) {
    QTemporaryDir dir;
    const QString deep = dir.filePath(QStringLiteral("a/b/c"));
    EXPECT_TRUE(kalnor::platform::MakeFolders(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    // A path that already exists counts as success, so callers need not check for it first.
    EXPECT_TRUE(kalnor::platform::MakeFolders(deep)); // already there
    {
        QFile f(dir.filePath(QStringLiteral("file")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A regular file stands where a folder would be needed, so the path cannot be made and the
    // call must say so.
    EXPECT_FALSE(kalnor::platform::MakeFolders(dir.filePath(QStringLiteral("file/sub"))));
}

// The system's broadcasts, as Qt's windows pass them to the native event filters.
void broadcast(UINT message, WPARAM wParam) {
    MSG msg{};
    msg.message = message;
    msg.wParam = wParam;
    qintptr result = 0;
    // Hands the message straight to the filters installed in this process under the type name Qt
    // uses for Windows messages. Nothing is sent to the system or to other programs.
    QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", &msg, &result);
}

TEST(WinDateWatch, AClockChangeOrAResumeWakesItOnlyWhileItRuns) {
    using namespace std::chrono;
    kalnor::platform::DateWatch watch;
    QSignalSpy fired(&watch, &kalnor::platform::DateWatch::DateMayHaveChanged);
    watch.start();
    const auto next = watch.nextFiring();
    ASSERT_TRUE(next.has_value());
    EXPECT_LE(*next, system_clock::now() + hours(25));

    struct Case {
        UINT message;
        WPARAM wParam;
        bool wakes;
    };
    const Case cases[] = {
        {WM_TIMECHANGE, 0, true},
        {WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, true},
        {WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, true},
        {WM_POWERBROADCAST, PBT_APMSUSPEND, false},
        {WM_SIZE, 0, false},
    };
    // A firing comes from the event loop: waited for where one is due; where none is, a short
    // wait is the test.
    const auto firing = [&fired] { return QTest::qWaitFor([&fired] { return !fired.empty(); }); };
    for (const Case& c : cases) {
        fired.clear();
        broadcast(c.message, c.wParam);
        if (c.wakes)
            EXPECT_TRUE(firing()) << c.message << " " << c.wParam;
        else
            QTest::qWait(50);
        EXPECT_EQ(fired.count(), c.wakes ? 1 : 0) << c.message << " " << c.wParam;
        EXPECT_TRUE(watch.nextFiring().has_value());
    }
    // Every window receives a broadcast: one firing for all of them.
    fired.clear();
    broadcast(WM_TIMECHANGE, 0);
    broadcast(WM_TIMECHANGE, 0);
    EXPECT_TRUE(firing());
    QCoreApplication::processEvents();
    EXPECT_EQ(fired.count(), 1);

    watch.stop();
    fired.clear();
    broadcast(WM_TIMECHANGE, 0);
    QTest::qWait(50);
    EXPECT_EQ(fired.count(), 0);
    EXPECT_FALSE(watch.nextFiring().has_value());
}

const QByteArray kShowLine = "kalnor-summons/1 show - -\n";

TEST(WinSummons, ALineArrivesALongerOneCutAndTheNameIsTheFirstMakersOnly) {
    EXPECT_FALSE(kalnor::platform::DeliverSummons(kShowLine)); // nobody listens
    const std::unique_ptr<kalnor::platform::SummonsServer> server =
        kalnor::platform::MakeSummonsServer();
    QSignalSpy received(server.get(), &kalnor::platform::SummonsServer::received);
    ASSERT_TRUE(server->listen());
    EXPECT_FALSE(kalnor::platform::MakeSummonsServer()->listen()) << "a second maker took the name";
    ASSERT_TRUE(kalnor::platform::DeliverSummons(kShowLine));
    ASSERT_TRUE(received.wait(2000));
    EXPECT_EQ(received.at(0).at(0).toByteArray(), kShowLine);
    // Too long for the pipe's buffer: the writer waits on the reader, so it writes from a thread.
    std::thread big([] { kalnor::platform::DeliverSummons(QByteArray(100000, 'A')); });
    const bool cut = received.wait(3000);
    big.join();
    ASSERT_TRUE(cut);
    EXPECT_EQ(received.at(1).at(0).toByteArray().size(), kalnor::platform::kMaxSummonsBytes + 1);
    // And the next line is heard again.
    ASSERT_TRUE(kalnor::platform::DeliverSummons(kShowLine));
    ASSERT_TRUE(received.wait(2000));
    EXPECT_EQ(received.at(2).at(0).toByteArray(), kShowLine);
}

// The foreground window, as a notification icon's menu needs it: taken by the window given.
TEST(WinForeground, TheWindowGivenBecomesTheForegroundWindow) {
    const auto window = [](const wchar_t* title) {
        return CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", title, WS_POPUP | WS_VISIBLE, 10, 10,
                               60, 40, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    };
    const HWND first = window(L"first"), menu = window(L"menu");
    if (first == nullptr || menu == nullptr)
        GTEST_SKIP() << "no window can be made here: " << GetLastError();
    SetForegroundWindow(first);
    ASSERT_EQ(GetForegroundWindow(), first);
    EXPECT_TRUE(kalnor::platform::BringToForeground(reinterpret_cast<quintptr>(menu)));
    EXPECT_EQ(GetForegroundWindow(), menu);
    DestroyWindow(menu);
    EXPECT_FALSE(kalnor::platform::BringToForeground(reinterpret_cast<quintptr>(menu)));
    EXPECT_FALSE(kalnor::platform::BringToForeground(0));
    DestroyWindow(first);
}

} // namespace
