// The single-instance lock's policy, on a fake backend whose session lock and folders answer as
// each case says: which lock is the claim, when another copy is running, when it runs without a
// lock, when it ends the start, and that the first claim decides. The backends' own rules (which
// folders, what file counts) are instancelock_test's (POSIX) and winbackend_test's (Windows).
#include "platform/os/instancelock.h"
#include "platform/os/instancelockbackend.h"
#include "tests/common/childprocess.h"

#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

using kalnor::platform::InstanceLock;
using kalnor::platform::LockBackend;
using Attempt = LockBackend::Attempt;
using Claim = InstanceLock::Claim;

// What the fake's folders answer, and what the policy asked of it; kept apart from the backend
// so that it can be read once the lock is gone.
struct FakeSystem {
    // One letter a folder, folder i being "/lock<i>": H held, O another copy's, C no lock can be
    // made there, D no descriptor left. The session lock answers the same way; C where the
    // system has none.
    std::string answers;
    char session = 'C';
    int sessionLocksHeld = 0;
    int folderLookups = 0;
    QStringList tried; // the lock files tried, in order
    int locksHeld = 0; // taken and not yet let go
};

class FakeLockBackend final : public LockBackend {
public:
    explicit FakeLockBackend(std::shared_ptr<FakeSystem> system) : system_(std::move(system)) {}
    ~FakeLockBackend() override {
        system_->locksHeld -= held_;
        system_->sessionLocksHeld -= sessionHeld_;
    }
    FakeLockBackend(const FakeLockBackend&) = delete;
    FakeLockBackend& operator=(const FakeLockBackend&) = delete;

    Attempt trySessionLock() override {
        const Attempt a = answer(system_->session);
        if (a == Attempt::Held) {
            ++sessionHeld_;
            ++system_->sessionLocksHeld;
        }
        return a;
    }

    QStringList candidateFolders() override {
        ++system_->folderLookups;
        QStringList folders;
        for (std::size_t i = 0; i < system_->answers.size(); ++i)
            folders.append(QStringLiteral("/lock%1").arg(i));
        return folders;
    }

    Attempt tryLock(const QString& path) override {
        system_->tried.append(path);
        const Attempt a = answer(system_->answers.at(QFileInfo(path).path().mid(5).toUInt()));
        if (a == Attempt::Held) {
            ++held_;
            ++system_->locksHeld;
        }
        return a;
    }

private:
    static Attempt answer(char letter) {
        switch (letter) {
        case 'H':
            return Attempt::Held;
        case 'O':
            return Attempt::OtherCopy;
        case 'D':
            return Attempt::OutOfDescriptors;
        default:
            return Attempt::CannotLock;
        }
    }

    std::shared_ptr<FakeSystem> system_;
    int held_ = 0;
    int sessionHeld_ = 0;
};

std::shared_ptr<FakeSystem> fakeSystem(const char* answers, char session = 'C') {
    auto system = std::make_shared<FakeSystem>();
    system->answers = answers;
    system->session = session;
    return system;
}

std::unique_ptr<InstanceLock> lockOn(const std::shared_ptr<FakeSystem>& system) {
    return std::make_unique<InstanceLock>(std::make_unique<FakeLockBackend>(system));
}

TEST(InstanceLockPolicy, TheFoldersInOrderDecideTheClaim) {
    const QString first = QStringLiteral("/lock0/kalnor.lock");
    const QString second = QStringLiteral("/lock1/kalnor.lock");
    const struct {
        const char* answers;
        Claim claim;
        QString lockFile; // lockFilePath()
        int tried;        // how many folders were tried
        int held;         // the locks held while the claim lives
        const char* what;
    } cases[] = {
        {"HH", Claim::Held, first, 2, 2, "the first's lock is the claim, the second's held too"},
        {"H", Claim::Held, first, 1, 1, "one folder"},
        {"OH", Claim::OtherCopy, {}, 1, 0, "another copy in the first: the second never tried"},
        {"CH", Claim::Held, second, 2, 1, "the first takes no lock: the second's is the claim"},
        {"HC", Claim::Held, first, 2, 1, "the second takes none: the first's alone"},
        {"HO", Claim::OtherCopy, {}, 2, 0, "another copy in the second: the first's let go"},
        {"CO", Claim::OtherCopy, {}, 2, 0, "the first takes no lock, another copy in the second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto system = fakeSystem(c.answers);
        auto lock = lockOn(system);
        const std::string said = kalnor::testing::StderrOf([&] {
            EXPECT_EQ(lock->claim(), c.claim);
            EXPECT_EQ(lock->claim(), c.claim); // decided once: nothing is asked again
        });
        EXPECT_EQ(said, "");
        EXPECT_EQ(system->folderLookups, 1);
        EXPECT_EQ(system->tried.size(), c.tried);
        EXPECT_EQ(system->locksHeld, c.held);
        EXPECT_EQ(lock->held(), c.claim == Claim::Held);
        EXPECT_EQ(lock->lockFilePath(), c.lockFile);
        lock.reset();
        EXPECT_EQ(system->locksHeld, 0); // held until the lock goes
    }
}

// Where the system has a lock of its own for the session (Windows' named mutex), it is taken
// first and held with the files': a copy in the session is seen whatever the files are like (a
// folder at the lock file's place, no folder at all), and another copy's file still counts.
TEST(InstanceLockPolicy, TheSessionsOwnLockIsTakenFirstAndNoFileCanSwitchItOff) {
    const QString first = QStringLiteral("/lock0/kalnor.lock");
    const struct {
        char session;
        const char* answers;
        Claim claim;
        QString lockFile;
        int tried;
        const char* what;
    } cases[] = {
        {'H', "H", Claim::Held, first, 1, "both held: the file is the claim's"},
        {'H', "C", Claim::Held, {}, 1, "no lock file can be made: the session's alone, quietly"},
        {'H', "", Claim::Held, {}, 0, "no folder at all: the session's alone"},
        {'O', "H", Claim::OtherCopy, {}, 0, "another copy in the session: no file tried"},
        {'H', "O", Claim::OtherCopy, {}, 1, "another copy's file (another session's copy)"},
        {'C', "C", Claim::NoLock, {}, 1, "neither"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto system = fakeSystem(c.answers, c.session);
        auto lock = lockOn(system);
        const std::string said = kalnor::testing::StderrOf([&] {
            EXPECT_EQ(lock->claim(), c.claim);
            EXPECT_EQ(lock->claim(), c.claim);
        });
        EXPECT_EQ(said, c.claim == Claim::NoLock ? kalnor::platform::kNoLockNotice : "");
        EXPECT_EQ(system->tried.size(), c.tried);
        EXPECT_EQ(lock->lockFilePath(), c.lockFile);
        EXPECT_EQ(system->sessionLocksHeld, c.claim == Claim::Held ? 1 : 0);
        lock.reset();
        EXPECT_EQ(system->sessionLocksHeld, 0);
        EXPECT_EQ(system->locksHeld, 0);
    }
    // Out of handles for the session's lock ends the start as for a file's.
    const kalnor::testing::ChildOutcome child = kalnor::testing::RunInChild([] {
        const Claim claim = lockOn(fakeSystem("H", 'D'))->claim();
        return claim == Claim::Held ? 10 : 12;
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(child.said, kalnor::platform::kOutOfDescriptorsNotice);
}

TEST(InstanceLockPolicy, WhereNoLockCanBeMadeItRunsWithoutAndSaysSoOnce) {
    for (const char* answers : {"CC", "C", ""}) {
        SCOPED_TRACE(answers);
        const auto system = fakeSystem(answers);
        auto lock = lockOn(system);
        const std::string said = kalnor::testing::StderrOf([&] {
            EXPECT_EQ(lock->claim(), Claim::NoLock);
            EXPECT_EQ(lock->claim(), Claim::NoLock);
        });
        EXPECT_EQ(said, kalnor::platform::kNoLockNotice);
        EXPECT_EQ(system->folderLookups, 1);
        EXPECT_EQ(system->tried.size(), static_cast<qsizetype>(system->answers.size()));
        EXPECT_FALSE(lock->held());
        EXPECT_EQ(lock->lockFilePath(), QString());
    }
}

// Out of descriptors is never "no other copy", wherever it happens (in the first folder, in the
// second with the first held or taking no lock): the start ends with status 1 and says why.
TEST(InstanceLockPolicy, OutOfDescriptorsEndsTheStart) {
    for (const char* answers : {"DH", "HD", "CD"}) {
        SCOPED_TRACE(answers);
        const auto system = fakeSystem(answers);
        const kalnor::testing::ChildOutcome child = kalnor::testing::RunInChild([&system] {
            const Claim claim = lockOn(system)->claim();
            return claim == Claim::Held ? 10 : claim == Claim::NoLock ? 11 : 12;
        });
        ASSERT_TRUE(child.exited);
        EXPECT_EQ(child.status, 1);
        EXPECT_EQ(child.said, kalnor::platform::kOutOfDescriptorsNotice);
    }
}

} // namespace
