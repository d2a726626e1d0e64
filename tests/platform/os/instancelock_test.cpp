// The single-instance lock on the POSIX backend, with the kernel's own locks: who wins, what
// counts as a lock of a running copy, which folders and files are this user's, and where the lock
// goes when the runtime folder is missing, unusable or takes no lock. The policy alone, on a fake
// backend, is instancelockpolicy_test's.
#include "platform/desktop/qtwindowsystem.h"
#include "platform/os/instancelock.h"
#include "tests/common/childprocess.h"
#include "tests/common/filesizelimit.h"
#include "tests/common/runas.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using kalnor::platform::InstanceLock;
using Claim = InstanceLock::Claim;

// Sets an environment variable (or removes it, for nullopt) for as long as it lives.
class EnvVar {
public:
    EnvVar(const char* name, std::optional<QByteArray> value) : name_(name) {
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

using kalnor::testing::StderrOf;

// The id of a process that has ended.
pid_t deadProcess() {
    const pid_t dead = fork();
    if (dead == 0)
        std::_Exit(0);
    waitpid(dead, nullptr, 0);
    return dead;
}

mode_t modeOf(const QString& path) {
    struct stat st = {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A runtime folder and a cache folder of this user's, in the environment while it lives.
class LockFolders {
public:
    LockFolders()
        : runtimeVar("XDG_RUNTIME_DIR", runtimePath().toUtf8()),
          cacheVar("XDG_CACHE_HOME", dir.filePath("cache").toUtf8()) {
        EXPECT_TRUE(dir.isValid());
        EXPECT_TRUE(QDir().mkpath(runtimePath()));
        EXPECT_TRUE(QFile::setPermissions(runtimePath(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    ~LockFolders() {
        QFile::setPermissions(runtimePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    LockFolders(const LockFolders&) = delete;
    LockFolders& operator=(const LockFolders&) = delete;

    QString runtimePath() const { return dir.filePath("runtime"); }
    // XDG_RUNTIME_DIR naming the runtime folder, or unset.
    std::optional<QByteArray> runtimeIf(bool present) const {
        return present ? std::optional<QByteArray>(runtimePath().toUtf8()) : std::nullopt;
    }
    QString runtimeLock() const { return dir.filePath("runtime/kalnor.lock"); }
    QString privateFolder() const { return dir.filePath("cache/kalnor"); }
    QString privateLock() const { return dir.filePath("cache/kalnor/kalnor.lock"); }
    void put(const QString& path, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QTemporaryDir dir;

private:
    EnvVar runtimeVar, cacheVar;
};

// Gives a file or folder to uid 65534 (root only).
void giveAway(const QString& path) {
    ASSERT_EQ(chown(QFile::encodeName(path).constData(), kalnor::testing::kNobody,
                    kalnor::testing::kNobody),
              0);
}

// The process id the lock file names, or 0: also for what is no regular file, never waited on.
qint64 pidIn(const QString& lockFile) {
    const int fd =
        open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    struct stat st = {};
    char line[32] = {};
    const bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t n = regular ? read(fd, line, sizeof line - 1) : 0;
    if (fd >= 0)
        close(fd);
    return n > 0 ? QByteArray(line, n).trimmed().toLongLong() : 0;
}

TEST(InstanceLock, FirstClaimWinsTheNextSeesItUntilItGoes) {
    LockFolders f;
    auto first = std::make_unique<InstanceLock>();
    EXPECT_EQ(first->claim(), Claim::Held);
    EXPECT_TRUE(first->held());
    EXPECT_EQ(first->lockFilePath(), f.runtimeLock());
    EXPECT_EQ(pidIn(f.runtimeLock()), getpid());

    InstanceLock second;
    EXPECT_EQ(second.claim(), Claim::OtherCopy);
    EXPECT_FALSE(second.held());

    first.reset();
    EXPECT_TRUE(QFile::exists(f.runtimeLock())); // never removed: nobody holds it now
    InstanceLock third;
    EXPECT_EQ(third.claim(), Claim::Held);
}

TEST(InstanceLock, ACopyRunningInAnotherProcessIsSeen) {
    LockFolders f;
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock lock;
        const char c = lock.claim() == Claim::Held ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        char wait = 0;
        (void)!read(done[0], &wait, 1);
        std::_Exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    {
        InstanceLock lock;
        EXPECT_EQ(lock.claim(), Claim::OtherCopy);
    }
    (void)!write(done[1], "x", 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
    // Its lock is left behind by its quick exit; the process is gone, so it is stale.
    InstanceLock lock;
    EXPECT_EQ(lock.claim(), Claim::Held);
}

TEST(InstanceLock, ALockNamingNoRunningCopyIsTakenOver) {
    const pid_t dead = deadProcess();
    ASSERT_GT(dead, 0);
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"a killed copy's", QByteArray::number(dead) + "\nkalnor\n" + host + "\n"},
        {"empty: killed before it wrote its lock", ""},
        {"garbled", QByteArray("x\xff\0\n\n\n", 7)},
        {"a number only", "12"},
        {"the running test's own id", QByteArray::number(getpid()) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LockFolders f;
        f.put(f.runtimeLock(), c.content);
        InstanceLock lock;
        EXPECT_EQ(lock.claim(), Claim::Held);
        EXPECT_EQ(lock.lockFilePath(), f.runtimeLock());
        EXPECT_EQ(pidIn(f.runtimeLock()), getpid());
    }
}

// What is not a regular file of this user's is no lock: never opened for reading, never waited
// on (a pipe with no writer, a link, a folder), and, the folder being this user's alone, replaced
// by a lock file: what a link pointed at is left as it was. A huge garbage file is a lock like any
// other: it is locked, not read.
TEST(InstanceLock, ALockFileThatIsNoRegularFileIsNeverWaitedOnButReplaced) {
    const struct {
        const char* what;
        std::function<void(LockFolders&)> make;
    } cases[] = {
        {"a pipe",
         [](LockFolders& f) {
             ASSERT_EQ(mkfifo(QFile::encodeName(f.runtimeLock()).constData(), 0600), 0);
         }},
        {"a link to a file",
         [](LockFolders& f) {
             f.put(f.dir.filePath("target"), "kept\n");
             ASSERT_TRUE(QFile::link(f.dir.filePath("target"), f.runtimeLock()));
         }},
        {"a link to a pipe",
         [](LockFolders& f) {
             ASSERT_EQ(mkfifo(QFile::encodeName(f.dir.filePath("fifo")).constData(), 0600), 0);
             ASSERT_TRUE(QFile::link(f.dir.filePath("fifo"), f.runtimeLock()));
         }},
        {"a link to nothing",
         [](LockFolders& f) { ASSERT_TRUE(QFile::link(f.dir.filePath("none"), f.runtimeLock())); }},
        {"a folder", [](LockFolders& f) { ASSERT_TRUE(QDir().mkpath(f.runtimeLock())); }},
        {"a folder with a file in it",
         [](LockFolders& f) { f.put(f.runtimeLock() + QStringLiteral("/inside"), "x"); }},
        {"a second link to a file of this user's",
         [](LockFolders& f) {
             f.put(f.dir.filePath("target"), "kept\n");
             ASSERT_EQ(link(QFile::encodeName(f.dir.filePath("target")).constData(),
                            QFile::encodeName(f.runtimeLock()).constData()),
                       0);
         }},
        {"1 GB of garbage",
         [](LockFolders& f) {
             f.put(f.runtimeLock(), "garbage");
             ASSERT_TRUE(QFile::resize(f.runtimeLock(), qint64{1} << 30));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LockFolders f;
        c.make(f);
        InstanceLock first;
        EXPECT_EQ(first.claim(), Claim::Held);
        EXPECT_EQ(first.lockFilePath(), f.runtimeLock());
        EXPECT_EQ(pidIn(f.runtimeLock()), getpid());
        const QFileInfo lock(f.runtimeLock());
        EXPECT_TRUE(lock.isFile() && !lock.isSymLink());
        InstanceLock second;
        EXPECT_EQ(second.claim(), Claim::OtherCopy);
        // What a link pointed at, or a second link shared, is untouched.
        if (QFile::exists(f.dir.filePath("target"))) {
            QFile target(f.dir.filePath("target"));
            ASSERT_TRUE(target.open(QIODevice::ReadOnly));
            EXPECT_EQ(target.readAll(), "kept\n");
        }
    }
}

TEST(InstanceLock, WithoutAUsableRuntimeFolderThePrivateFolderTakesTheLockQuietly) {
    const struct {
        const char* what;
        std::function<std::optional<QByteArray>(LockFolders&)> runtime;
    } cases[] = {
        {"unset", [](LockFolders&) { return std::nullopt; }},
        {"empty", [](LockFolders&) { return QByteArray(); }},
        {"relative", [](LockFolders&) { return QByteArray("runtime"); }},
        {"missing", [](LockFolders& f) { return f.dir.filePath("none").toUtf8(); }},
        {"a file",
         [](LockFolders& f) {
             f.put(f.dir.filePath("file"), "x");
             return f.dir.filePath("file").toUtf8();
         }},
        {"others may write it",
         [](LockFolders& f) {
             QFile::setPermissions(f.runtimePath(), QFileDevice::Permissions(0x7770));
             return f.runtimePath().toUtf8();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LockFolders f;
        EnvVar runtime("XDG_RUNTIME_DIR", c.runtime(f));
        std::unique_ptr<InstanceLock> first;
        const std::string said = StderrOf([&] {
            first = std::make_unique<InstanceLock>();
            EXPECT_EQ(first->claim(), Claim::Held);
        });
        EXPECT_EQ(said, "");
        EXPECT_EQ(first->lockFilePath(), f.privateLock());
        EXPECT_EQ(modeOf(f.privateFolder()), 0700u);
        EXPECT_FALSE(QFile::exists(f.runtimeLock()));
        InstanceLock second;
        EXPECT_EQ(second.claim(), Claim::OtherCopy);
    }
}

TEST(InstanceLock, PrivateFolderIsMadePrivate) {
    LockFolders f;
    EnvVar runtime("XDG_RUNTIME_DIR", std::nullopt);
    ASSERT_TRUE(QDir().mkpath(f.privateFolder()));
    ASSERT_TRUE(QFile::setPermissions(f.privateFolder(), QFileDevice::Permissions(0x7755)));
    InstanceLock lock;
    EXPECT_EQ(lock.claim(), Claim::Held);
    EXPECT_EQ(modeOf(f.privateFolder()), 0700u);
    // A link in its place is nobody's private folder.
    LockFolders g;
    EnvVar none("XDG_RUNTIME_DIR", std::nullopt);
    ASSERT_TRUE(QDir().mkpath(g.dir.filePath("elsewhere")));
    ASSERT_TRUE(QDir().mkpath(g.dir.filePath("cache")));
    ASSERT_TRUE(QFile::link(g.dir.filePath("elsewhere"), g.privateFolder()));
    StderrOf([] { EXPECT_EQ(InstanceLock().claim(), Claim::NoLock); });
    EXPECT_TRUE(QDir(g.dir.filePath("elsewhere")).isEmpty());
}

// A folder of another user's is no lock folder of this user's, even where this user may write it
// (root may write anywhere): its owner could move the file away, so that two copies each lock
// one, or hold it for ever. Given to uid 65534, which needs root.
TEST(InstanceLock, AFolderOfAnotherUsersIsNoLockFolder) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    const struct {
        const char* what;
        bool runtime;   // whether there is a runtime folder
        bool inPrivate; // held in the private folder; else no lock at all
    } cases[] = {
        {"a runtime folder of another user's", true, true},
        {"a private folder of another user's", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LockFolders f;
        EnvVar runtime("XDG_RUNTIME_DIR", f.runtimeIf(c.runtime));
        if (c.runtime) {
            giveAway(f.runtimePath());
        } else {
            ASSERT_TRUE(QDir().mkpath(f.privateFolder()));
            ASSERT_TRUE(QFile::setPermissions(
                f.privateFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            giveAway(f.privateFolder());
        }
        InstanceLock lock;
        const std::string said =
            StderrOf([&] { EXPECT_EQ(lock.claim(), c.inPrivate ? Claim::Held : Claim::NoLock); });
        EXPECT_EQ(lock.lockFilePath(), c.inPrivate ? f.privateLock() : QString());
        EXPECT_EQ(said, c.inPrivate ? "" : kalnor::platform::kNoLockNotice);
        // Nothing of this user's was put in the other user's folder.
        EXPECT_FALSE(QFile::exists(c.runtime ? f.runtimeLock() : f.privateLock()));
    }
}

// Another user's entry left at the lock's place, in a folder of this user's that others could
// write once (XDG_CACHE_HOME open to all, a folder made with a loose umask): a link, a pipe, a
// folder or a file of theirs. The folder is made private, and the entry replaced by this user's
// lock file before locking: single instance holds, the other user's things are left as they were
// (moved aside where they cannot go). Given to uid 65534, which needs root.
TEST(InstanceLock, AnEntryOfAnotherUsersAtTheLocksPlaceIsReplaced) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving files to another user needs root";
    const auto lgiveAway = [](const QString& path) {
        ASSERT_EQ(lchown(QFile::encodeName(path).constData(), kalnor::testing::kNobody,
                         kalnor::testing::kNobody),
                  0);
    };
    const struct {
        const char* what;
        bool runtime; // planted in the runtime folder; else in the private one
        std::function<void(const LockFolders&, const QString& lock)> plant;
    } cases[] = {
        {"a link of theirs to a file of theirs", false,
         [&](const LockFolders& f, const QString& lock) {
             f.put(f.dir.filePath("theirs"), "theirs\n");
             giveAway(f.dir.filePath("theirs"));
             ASSERT_TRUE(QFile::link(f.dir.filePath("theirs"), lock));
             lgiveAway(lock);
         }},
        {"a pipe of theirs", false,
         [&](const LockFolders&, const QString& lock) {
             ASSERT_EQ(mkfifo(QFile::encodeName(lock).constData(), 0666), 0);
             giveAway(lock);
         }},
        {"a folder of theirs with a file in it", false,
         [&](const LockFolders& f, const QString& lock) {
             f.put(lock + QStringLiteral("/inside"), "theirs\n");
             giveAway(lock + QStringLiteral("/inside"));
             giveAway(lock);
         }},
        {"a file of theirs", false,
         [&](const LockFolders& f, const QString& lock) {
             f.put(lock, "");
             giveAway(lock);
         }},
        {"a file of theirs in the runtime folder", true,
         [&](const LockFolders& f, const QString& lock) {
             f.put(lock, "");
             giveAway(lock);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LockFolders f;
        EnvVar runtime("XDG_RUNTIME_DIR", f.runtimeIf(c.runtime));
        const QString lock = c.runtime ? f.runtimeLock() : f.privateLock();
        if (!c.runtime) {
            ASSERT_TRUE(QDir().mkpath(f.privateFolder()));
            ASSERT_TRUE(QFile::setPermissions(f.privateFolder(), QFileDevice::Permissions(0x7777)));
        }
        c.plant(f, lock);
        auto first = std::make_unique<InstanceLock>();
        const std::string said = StderrOf([&] { EXPECT_EQ(first->claim(), Claim::Held); });
        EXPECT_EQ(said, "");
        EXPECT_EQ(first->lockFilePath(), lock);
        EXPECT_EQ(pidIn(lock), getpid());
        struct stat st = {};
        ASSERT_EQ(lstat(QFile::encodeName(lock).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == geteuid());
        if (!c.runtime) {
            EXPECT_EQ(modeOf(f.privateFolder()), 0700u);
        }
        InstanceLock second;
        EXPECT_EQ(second.claim(), Claim::OtherCopy);
        first.reset();
        InstanceLock third; // and the next start, as any later one
        EXPECT_EQ(third.claim(), Claim::Held);
        // What a link of theirs pointed at is theirs still.
        if (QFile::exists(f.dir.filePath("theirs"))) {
            QFile theirs(f.dir.filePath("theirs"));
            ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
            EXPECT_EQ(theirs.readAll(), "theirs\n");
        }
    }
}

TEST(InstanceLock, ACopyThatFellBackIsSeenFromTheRuntimeFolder) {
    LockFolders f;
    std::unique_ptr<InstanceLock> first;
    {
        EnvVar runtime("XDG_RUNTIME_DIR", std::nullopt); // started from a root shell
        first = std::make_unique<InstanceLock>();
        ASSERT_EQ(first->claim(), Claim::Held);
    }
    InstanceLock second;
    EXPECT_EQ(second.claim(), Claim::OtherCopy);
}

// A read-only folder is writable for root, so these run as an ordinary user.
TEST(InstanceLock, ARuntimeFolderThatTakesNoLockFallsBackToThePrivateFolder) {
    kalnor::testing::asOrdinaryUser([] {
        const pid_t dead = deadProcess();
        // A lock file already there takes the lock though its folder is read-only.
        const struct {
            const char* what;
            std::optional<QByteArray> stale;
            bool readOnlyFile;
        } cases[] = {
            {"read-only", std::nullopt, false},
            {"read-only with a killed copy's lock", QByteArray::number(dead) + "\nkalnor\n\n",
             false},
            {"read-only with an empty lock", QByteArray(), false},
            {"read-only with a read-only lock", QByteArray(), true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            LockFolders f;
            if (c.stale)
                f.put(f.runtimeLock(), *c.stale);
            if (c.readOnlyFile) {
                ASSERT_TRUE(QFile::setPermissions(f.runtimeLock(), QFile::ReadOwner));
            }
            ASSERT_TRUE(QFile::setPermissions(f.runtimePath(), QFile::ReadOwner | QFile::ExeOwner));
            InstanceLock first;
            EXPECT_EQ(first.claim(), Claim::Held);
            EXPECT_EQ(first.lockFilePath(), c.stale ? f.runtimeLock() : f.privateLock());
            InstanceLock second;
            EXPECT_EQ(second.claim(), Claim::OtherCopy);
        }
        // A running copy's lock in a folder since made read-only still counts.
        LockFolders f;
        InstanceLock first;
        ASSERT_EQ(first.claim(), Claim::Held);
        ASSERT_TRUE(QFile::setPermissions(f.runtimePath(), QFile::ReadOwner | QFile::ExeOwner));
        InstanceLock second;
        EXPECT_EQ(second.claim(), Claim::OtherCopy);
        QFile::setPermissions(f.runtimePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
}

TEST(InstanceLock, WhenNoLockCanBeMadeAnywhereItRunsAndSaysSo) {
    LockFolders f;
    EnvVar runtime("XDG_RUNTIME_DIR", std::nullopt);
    f.put(f.dir.filePath("file"), "x");
    EnvVar cache("XDG_CACHE_HOME", f.dir.filePath("file/cache").toUtf8());
    const std::string said = StderrOf([] {
        InstanceLock lock;
        EXPECT_EQ(lock.claim(), Claim::NoLock);
        EXPECT_FALSE(lock.held());
    });
    EXPECT_EQ(said, kalnor::platform::kNoLockNotice);
    EXPECT_FALSE(QFile::exists(f.runtimeLock()));
    EXPECT_FALSE(QFile::exists(f.privateLock()));
}

TEST(InstanceLock, TheWindowSystemAsksTheLock) {
    LockFolders f;
    kalnor::platform::QtWindowSystem first, second;
    EXPECT_FALSE(first.HoldsInstanceLock());
    EXPECT_FALSE(first.PrevInstance());
    EXPECT_TRUE(first.HoldsInstanceLock());
    EXPECT_TRUE(second.PrevInstance());
    EXPECT_FALSE(second.HoldsInstanceLock());
}

// Out of descriptors is never "no other copy": the start ends, and says why. Checked in a child
// whose descriptor limit leaves `spare` free, with the runtime folder or without one.
TEST(InstanceLock, OutOfDescriptorsEndsTheStartAndSaysSo) {
    const struct {
        const char* what;
        bool runtime;
        int spare;
    } cases[] = {
        {"none left", true, 0},
        {"one left: the runtime lock, not the private one", true, 1},
        {"none left, no runtime folder", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LockFolders f;
        EnvVar runtime("XDG_RUNTIME_DIR", f.runtimeIf(c.runtime));
        const kalnor::testing::ChildOutcome child = kalnor::testing::RunInChild([&c] {
            // UBSan's check of a virtual call needs a descriptor the first time it meets a class
            // (it reads the vtable through a pipe): a first claim, let go, meets the backend's
            // while descriptors are spare. Its lock files stay, as a copy that ended leaves them.
            if (InstanceLock().claim() != Claim::Held)
                return 13;
            kalnor::testing::LimitDescriptors(c.spare);
            InstanceLock lock;
            const Claim claim = lock.claim();
            return claim == Claim::Held ? 10 : claim == Claim::NoLock ? 11 : 12;
        });
        ASSERT_TRUE(child.exited);
        EXPECT_EQ(child.status, 1);
        EXPECT_EQ(child.said, kalnor::platform::kOutOfDescriptorsNotice);
    }
}

// Many starts at once, round after round: exactly one copy runs each round, whatever the timing.
// Each starter reports what it found through a pipe; one that runs keeps its lock until the
// round is over. Rounds run after a lock file naming a dead process, without a runtime folder,
// with half the starters lacking it, and with one starter stopped as it starts until the others
// have answered (as a loaded machine would).
class Starters {
public:
    static constexpr int kStarters = 20;

    // One round: the number of copies that ran. setup runs in each starter before it claims.
    int round(const std::function<void(int)>& setup, bool slowOne) {
        int results[2], start[2], end[2];
        if (pipe(results) != 0 || pipe(start) != 0 || pipe(end) != 0)
            return -1;
        std::vector<pid_t> children;
        for (int i = 0; i < kStarters; ++i) {
            const pid_t child = fork();
            if (child < 0)
                break;
            if (child == 0) {
                close(results[0]);
                close(start[1]);
                close(end[1]);
                setup(i);
                char go = 0;
                (void)!read(start[0], &go, 1); // all at once, when the pipe closes
                InstanceLock lock;
                const Claim claim = lock.claim();
                const char said = claim == Claim::OtherCopy ? 'o' : 'r';
                (void)!write(results[1], &said, 1);
                if (said == 'r')
                    (void)!read(end[0], &go, 1); // held until the round is over
                std::_Exit(0);
            }
            children.push_back(child);
        }
        close(results[1]);
        close(start[0]);
        close(end[0]);
        close(start[1]);
        int running = 0, answers = 0;
        // The answers, until `until` have come (or none comes for 20 s).
        const auto collect = [&](int until) {
            pollfd pfd = {results[0], POLLIN, 0};
            while (answers < until && poll(&pfd, 1, 20'000) > 0) {
                char said = 0;
                if (read(results[0], &said, 1) != 1)
                    return;
                ++answers;
                running += said == 'r';
            }
        };
        const int all = static_cast<int>(children.size());
        if (slowOne && all > 0) {
            // Stopped at a moment of its start chosen at random, and kept stopped until every
            // other starter has answered.
            const pid_t victim = children[static_cast<std::size_t>(rand()) % children.size()];
            usleep(static_cast<useconds_t>(rand() % 3000));
            kill(victim, SIGSTOP);
            collect(all - 1);
            kill(victim, SIGCONT);
        }
        collect(all);
        close(end[1]);
        close(results[0]);
        for (pid_t child : children) {
            kill(child, SIGCONT);
            waitpid(child, nullptr, 0);
        }
        EXPECT_EQ(answers, kStarters) << "a starter did not answer";
        return running;
    }
};

TEST(InstanceLock, ManyStartsAtOnceRunExactlyOneCopy) {
    const pid_t dead = deadProcess();
    ASSERT_GT(dead, 0);
    const QByteArray deadLock =
        QByteArray::number(dead) + "\nkalnor\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    const struct {
        const char* what;
        int rounds;
        bool slowOne;
        // Whether starter i finds no runtime folder.
        std::function<bool(int)> noRuntime;
        bool folderInPrivate = false; // a folder at the private lock's place, to be replaced
    } variants[] = {
        {"after a lock naming a dead process", 40, false, [](int) { return false; }},
        {"without a runtime folder", 40, false, [](int) { return true; }},
        {"half without a runtime folder", 40, false, [](int i) { return i % 2 == 0; }},
        {"one starter slowed", 15, true, [](int i) { return i % 3 == 0; }},
        {"after a folder left at the private lock's place", 20, false, [](int) { return true; },
         true},
    };
    srand(static_cast<unsigned>(getpid()));
    for (const auto& v : variants) {
        SCOPED_TRACE(v.what);
        LockFolders f;
        int wrong = 0;
        for (int r = 0; r < v.rounds; ++r) {
            f.put(f.runtimeLock(), deadLock);
            if (v.folderInPrivate) {
                // Replaced by the first starter that finds it, and by that one only.
                QFile::remove(f.privateLock());
                ASSERT_TRUE(QDir().mkpath(f.privateLock() + QStringLiteral("/inside")));
            } else {
                f.put(f.privateLock(), deadLock);
            }
            const auto setup = [&](int i) {
                if (v.noRuntime(i))
                    qunsetenv("XDG_RUNTIME_DIR");
            };
            const int running = Starters().round(setup, v.slowOne);
            if (running != 1) {
                ++wrong;
                ADD_FAILURE() << "round " << r << ": " << running << " copies ran";
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
