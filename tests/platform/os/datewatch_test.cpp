// The date watch on Linux's own parts, the real kernel's: it fires at a wall-clock moment (a
// realtime timer), when the zone file is replaced (inotify on its folder) or a zone is mounted
// over it (the mount table), and not once stopped. Its policy is datewatchpolicy_test's.
#include "platform/os/datewatch.h"
#include "platform/os/posix/datewatchposix.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>

using kalnor::platform::DateWatch;
using kalnor::platform::MakeDateWatchParts;
using kalnor::platform::NextLocalMidnight;
using namespace std::chrono_literals;

class DateWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        replaceZone("Asia/Tokyo");
    }
    // As the system's tools do it: a new file renamed over the old one.
    void replaceZone(const QByteArray& content) {
        const QString fresh = dir.filePath(QStringLiteral("localtime.new"));
        QFile f(fresh);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        ASSERT_EQ(
            std::rename(fresh.toLocal8Bit().constData(), zoneFile().toLocal8Bit().constData()), 0);
    }
    QString zoneFile() const { return dir.filePath(QStringLiteral("localtime")); }
    static void write(const QString& path, const QByteArray& content) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    QTemporaryDir dir;
};

TEST_F(DateWatchTest, FiresAtTheWallClockMomentThenWaitsForMidnight) {
    DateWatch watch(MakeDateWatchParts(zoneFile()));
    QSignalSpy fired(&watch, &DateWatch::DateMayHaveChanged);
    EXPECT_FALSE(watch.isActive());
    watch.startUntil(std::chrono::system_clock::now() + 200ms);
    EXPECT_TRUE(watch.isActive());
    EXPECT_TRUE(fired.wait(5000));
    EXPECT_EQ(fired.count(), 1);
    // Armed again, for the next midnight: nothing meanwhile.
    EXPECT_TRUE(watch.isActive());
    const auto next = watch.nextFiring();
    ASSERT_TRUE(next);
    const auto midnight =
        std::chrono::system_clock::from_time_t(NextLocalMidnight(std::time(nullptr)));
    EXPECT_LT(std::chrono::abs(next.value_or(decltype(midnight){}) - midnight), 1s);
    EXPECT_FALSE(fired.wait(500));

    // A moment already past fires at once.
    watch.startUntil(std::chrono::system_clock::now() - 1h);
    EXPECT_TRUE(fired.wait(5000));
    EXPECT_EQ(fired.count(), 2);
}

TEST_F(DateWatchTest, AReplacedZoneFileCounts) {
    DateWatch watch(MakeDateWatchParts(zoneFile()));
    QSignalSpy fired(&watch, &DateWatch::DateMayHaveChanged);
    watch.start();
    replaceZone("Europe/Berlin");
    EXPECT_TRUE(fired.wait(5000));
}

// The zone's folder holds other files (/etc does): only what happens to the zone file counts.
TEST_F(DateWatchTest, OnlyTheZoneFileCountsInItsFolder) {
    const struct {
        const char* what;
        std::function<void(const QString& zone, const QString& other)> change;
        bool fires;
    } rows[] = {
        {"another file written", [](const QString&, const QString& other) { write(other, "x"); },
         false},
        {"another file removed", [](const QString&, const QString& other) { QFile::remove(other); },
         false},
        {"the zone file written in place",
         [](const QString& zone, const QString&) { write(zone, "Europe/Berlin"); }, true},
        {"the zone file linked anew",
         [](const QString& zone, const QString& other) {
             write(other, "Asia/Tokyo");
             QFile::remove(zone);
             QFile::link(other, zone);
         },
         true},
    };
    for (const auto& r : rows) {
        const QString other = dir.filePath(QStringLiteral("hostname"));
        write(other, "host");
        DateWatch watch(MakeDateWatchParts(zoneFile()));
        QSignalSpy fired(&watch, &DateWatch::DateMayHaveChanged);
        watch.start();
        r.change(zoneFile(), other);
        EXPECT_EQ(fired.wait(r.fires ? 5000 : 500), r.fires) << r.what;
    }
}

// A zone bind-mounted over the zone file changes nothing in its folder; the mount table changes.
TEST_F(DateWatchTest, AZoneMountedOverTheFileCounts) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    // A mount table of this test's own, so that no other program's mounts reach it and its
    // mounts reach no other program's.
    if (unshare(CLONE_NEWNS) != 0)
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
    // Refused where "/" is no mount point, as in a plain chroot: the table cannot be kept apart.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "the mounts cannot be made private (\"/\" is no mount point here, as in a "
                        "chroot?): "
                     << std::strerror(errno);
    const QString other = dir.filePath(QStringLiteral("berlin"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Europe/Berlin");
    f.close();
    const QByteArray target = zoneFile().toLocal8Bit();
    DateWatch watch(MakeDateWatchParts(zoneFile()));
    QSignalSpy fired(&watch, &DateWatch::DateMayHaveChanged);
    watch.start();
    EXPECT_FALSE(fired.wait(300)); // an unchanged table is silent
    ASSERT_EQ(mount(other.toLocal8Bit().constData(), target.constData(), nullptr, MS_BIND, nullptr),
              0)
        << std::strerror(errno);
    EXPECT_TRUE(fired.wait(5000));
    const int afterMount = fired.count();
    EXPECT_FALSE(fired.wait(300)); // one change, one firing
    ASSERT_EQ(umount(target.constData()), 0);
    EXPECT_TRUE(fired.wait(5000));
    EXPECT_EQ(afterMount, 1);
}

TEST_F(DateWatchTest, StoppedItStaysSilent) {
    DateWatch watch(MakeDateWatchParts(zoneFile()));
    QSignalSpy fired(&watch, &DateWatch::DateMayHaveChanged);
    watch.startUntil(std::chrono::system_clock::now() + 100ms);
    watch.stop();
    EXPECT_FALSE(watch.isActive());
    EXPECT_FALSE(watch.nextFiring());
    replaceZone("Europe/Berlin");
    EXPECT_FALSE(fired.wait(500));
    EXPECT_EQ(fired.count(), 0);
}
