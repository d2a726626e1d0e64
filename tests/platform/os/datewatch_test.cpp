// The date watch on Linux's own parts, the real kernel's: it fires at a wall-clock moment (a
// realtime timer), when the zone file is replaced (inotify on its folder) or a zone is mounted
// over it (the mount table), and not once stopped. Its policy is datewatchpolicy_test's.
#include "platform/os/datewatch.h"
#include "platform/os/posix/datewatchposix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
#include <optional>
#include <string>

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

// Debian's layout: the zone file a link into the zone database (absolute, or relative as
// timedatectl writes it), whose files the zone's tools and upgrades change in place of the link.
class ZoneLinkTest : public DateWatchTest {
public:
    void SetUp() override {
        DateWatchTest::SetUp();
        for (const char* zone : {"Asia/Tokyo", "Europe/Berlin", "Etc/UTC", "Etc/GMT"}) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(zoneinfo(zone)).path()));
            write(zoneinfo(zone), zone);
        }
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("etc"))));
    }
    QString zoneinfo(const char* zone) const {
        return dir.filePath(QStringLiteral("zoneinfo/") + QLatin1String(zone));
    }
    QString link() const { return dir.filePath(QStringLiteral("etc/localtime")); }
    // The link made anew, pointing at the zone, as timedatectl or ln -sf do it.
    void pointLinkAt(const char* zone, bool relative) {
        const QString target =
            relative ? QStringLiteral("../zoneinfo/") + QLatin1String(zone) : zoneinfo(zone);
        const QString fresh = link() + QStringLiteral(".new");
        ASSERT_EQ(
            symlink(QFile::encodeName(target).constData(), QFile::encodeName(fresh).constData()),
            0);
        ASSERT_EQ(std::rename(QFile::encodeName(fresh).constData(),
                              QFile::encodeName(link()).constData()),
                  0);
    }
    // A file replaced by a rename in its own folder, as a package upgrade does it.
    static void renameOver(const QString& path, const QByteArray& content) {
        const QString fresh = path + QStringLiteral(".dpkg-new");
        write(fresh, content);
        ASSERT_EQ(
            std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()),
            0);
    }
};

TEST_F(ZoneLinkTest, WhatTheLinkResolvesToCounts) {
    const struct {
        const char* what;
        std::function<void(ZoneLinkTest&)> change;
        bool fires;
    } rows[] = {
        {"the zone's file written through the link (cp ZONE /etc/localtime)",
         [](ZoneLinkTest& t) { write(t.link(), "Asia/Tokyo"); }, true},
        {"the zone's file replaced by a rename in its folder (a tzdata upgrade)",
         [](ZoneLinkTest& t) { renameOver(t.zoneinfo("Etc/UTC"), "Etc/UTC 2"); }, true},
        {"the link pointed at another zone",
         [](ZoneLinkTest& t) { t.pointLinkAt("Europe/Berlin", false); }, true},
        {"another zone's file replaced",
         [](ZoneLinkTest& t) { renameOver(t.zoneinfo("Etc/GMT"), "Etc/GMT 2"); }, false},
        {"another zone's file written",
         [](ZoneLinkTest& t) { write(t.zoneinfo("Asia/Tokyo"), "Asia/Tokyo 2"); }, false},
    };
    for (const bool relative : {false, true}) {
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(r.what) + (relative ? ", a relative link" : ""));
            pointLinkAt("Etc/UTC", relative);
            DateWatch watch(MakeDateWatchParts(link()));
            QSignalSpy fired(&watch, &DateWatch::DateMayHaveChanged);
            watch.start();
            r.change(*this);
            EXPECT_EQ(fired.wait(r.fires ? 5000 : 500), r.fires);
        }
    }
}

// The link is resolved again after each change: the zone it points at now counts, the one it
// left no longer does.
TEST_F(ZoneLinkTest, TheLinkIsResolvedAgainAfterEachChange) {
    pointLinkAt("Etc/UTC", true);
    DateWatch watch(MakeDateWatchParts(link()));
    QSignalSpy fired(&watch, &DateWatch::DateMayHaveChanged);
    watch.start();
    pointLinkAt("Asia/Tokyo", true);
    ASSERT_TRUE(fired.wait(5000));
    renameOver(zoneinfo("Asia/Tokyo"), "Asia/Tokyo 2");
    EXPECT_TRUE(fired.wait(5000));
    write(link(), "Asia/Tokyo 3");
    EXPECT_TRUE(fired.wait(5000));
    const int before = fired.count();
    renameOver(zoneinfo("Etc/UTC"), "Etc/UTC 2");
    EXPECT_FALSE(fired.wait(500));
    EXPECT_EQ(fired.count(), before);
}

// A mount table of this test's own, so that no other program's mounts reach it and its mounts
// reach no other program's; why not, where it cannot have one.
std::optional<std::string> ownMountTable() {
    if (geteuid() != 0)
        return "mounting needs root";
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("no mount namespace of its own: ") + std::strerror(errno);
    // Refused where "/" is no mount point, as in a plain chroot: the table cannot be kept apart.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("the mounts cannot be made private (\"/\" is no mount point here, as "
                           "in a chroot?): ") +
               std::strerror(errno);
    return std::nullopt;
}

// A zone bind-mounted over the zone file changes nothing in its folder; the mount table changes.
TEST_F(DateWatchTest, AZoneMountedOverTheFileCounts) {
    if (const auto why = ownMountTable())
        GTEST_SKIP() << *why;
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

// Another folder mounted over the zone's folder (a container's /etc over the host's): the zone is
// the new folder's from then on, and a rename there counts as one in the folder it covers did.
TEST_F(ZoneLinkTest, AFolderMountedOverTheZonesFolderIsWatchedInstead) {
    if (const auto why = ownMountTable())
        GTEST_SKIP() << *why;
    pointLinkAt("Etc/UTC", false);
    const QString otherEtc = dir.filePath(QStringLiteral("etc2"));
    ASSERT_TRUE(QDir().mkpath(otherEtc));
    write(otherEtc + QStringLiteral("/localtime"), "Asia/Tokyo");
    const QByteArray etc = QFile::encodeName(dir.filePath(QStringLiteral("etc")));
    DateWatch watch(MakeDateWatchParts(link()));
    QSignalSpy fired(&watch, &DateWatch::DateMayHaveChanged);
    watch.start();
    ASSERT_EQ(
        mount(QFile::encodeName(otherEtc).constData(), etc.constData(), nullptr, MS_BIND, nullptr),
        0)
        << std::strerror(errno);
    ASSERT_TRUE(fired.wait(5000)); // the mount table
    EXPECT_FALSE(fired.wait(300));
    renameOver(link(), "Europe/Berlin"); // in the folder now seen at the zone's place
    EXPECT_TRUE(fired.wait(5000));
    EXPECT_EQ(fired.count(), 2);
    // The covered folder's zone no longer counts; the one beyond the mount does.
    const int before = fired.count();
    renameOver(zoneinfo("Etc/UTC"), "Etc/UTC 2");
    EXPECT_FALSE(fired.wait(500));
    EXPECT_EQ(fired.count(), before);
    ASSERT_EQ(umount(etc.constData()), 0);
    EXPECT_TRUE(fired.wait(5000));
    renameOver(zoneinfo("Etc/UTC"), "Etc/UTC 3"); // the link is seen again
    EXPECT_TRUE(fired.wait(5000));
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
