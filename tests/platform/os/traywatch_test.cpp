// The tray watch's policy against a notification area the test drives: the dock wait after the
// icon is added, ended at once by the first docking, waited again after a later move, and never
// armed where the area tells nothing; whether an area is there, and one coming.
#include "tests/common/faketrayarea.h"

#include "platform/os/traywatch.h"
#include "platform/os/traywatchbackend.h"

#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kalnor::platform::TrayWatch;

struct TrayWatchTest : ::testing::Test {
    FakeTrayArea* area = nullptr;
    std::unique_ptr<TrayWatch> watch = WatchOn(area);
    QSystemTrayIcon icon;
    QSignalSpy gone{watch.get(), &TrayWatch::gone};
    QSignalSpy undocked{watch.get(), &TrayWatch::undocked};

    QTimer* dockWait() const { return watch->findChild<QTimer*>(); }
    // Until the dock wait has run out, whatever it found.
    [[nodiscard]] bool waitOut() const {
        QSignalSpy over(dockWait(), &QTimer::timeout);
        return over.wait(5000);
    }
};

TEST_F(TrayWatchTest, TheFirstDockingEndsTheWaitAtOnce) {
    watch->iconAdded(icon);
    EXPECT_EQ(area->watched, 1);
    EXPECT_TRUE(AnyTimerActive(*watch));
    area->isDocked = true;
    emit area->moved();
    // Hidden and docked, nothing is left to wake the program.
    EXPECT_FALSE(AnyTimerActive(*watch));
    EXPECT_FALSE(watch->foundUndocked());
    EXPECT_EQ(undocked.count(), 0);
}

TEST_F(TrayWatchTest, AnIconNotDockedInTimeIsUndockedUntilItDocks) {
    watch->iconAdded(icon);
    emit area->moved(); // taken somewhere that is no notification area: waited for again
    ASSERT_TRUE(QTest::qWaitFor([&] { return undocked.count() == 1; }, 5000));
    EXPECT_TRUE(watch->foundUndocked());
    EXPECT_FALSE(AnyTimerActive(*watch));
    area->isDocked = true;
    emit area->moved();
    EXPECT_FALSE(watch->foundUndocked());
    EXPECT_FALSE(AnyTimerActive(*watch));
    EXPECT_EQ(undocked.count(), 1);
}

TEST_F(TrayWatchTest, AMoveAfterTheFirstDockingIsWaitedForAgain) {
    watch->iconAdded(icon);
    area->isDocked = true;
    emit area->moved();
    ASSERT_FALSE(AnyTimerActive(*watch));
    // A new owner takes the area over; whether it docks the icon is seen once the wait is over.
    for (const bool docksIt : {true, false}) {
        SCOPED_TRACE(docksIt);
        area->isDocked = docksIt;
        emit area->moved();
        EXPECT_TRUE(AnyTimerActive(*watch));
        ASSERT_TRUE(waitOut());
        EXPECT_EQ(watch->foundUndocked(), !docksIt);
        EXPECT_EQ(undocked.count(), docksIt ? 0 : 1);
    }
}

TEST_F(TrayWatchTest, WhereDockingCannotBeToldTheWaitEndsWithoutAWord) {
    area->isDocked = std::nullopt; // an icon that is no window of its own (a D-Bus area)
    watch->iconAdded(icon);
    ASSERT_TRUE(waitOut());
    EXPECT_FALSE(watch->foundUndocked());
    EXPECT_EQ(undocked.count(), 0);
    EXPECT_FALSE(AnyTimerActive(*watch));
}

TEST_F(TrayWatchTest, RemovingTheIconEndsTheWaitAndWhatItFound) {
    watch->iconAdded(icon);
    ASSERT_TRUE(QTest::qWaitFor([&] { return undocked.count() == 1; }, 5000));
    ASSERT_TRUE(watch->foundUndocked());
    watch->iconAdded(icon);
    watch->iconRemoved();
    EXPECT_FALSE(watch->foundUndocked());
    EXPECT_FALSE(AnyTimerActive(*watch));
    emit area->moved(); // no icon: nothing to wait for
    EXPECT_FALSE(AnyTimerActive(*watch));
    // The area is watched from the first icon on, once.
    watch->iconAdded(icon);
    EXPECT_EQ(area->watched, 1);
    EXPECT_TRUE(AnyTimerActive(*watch));
}

TEST_F(TrayWatchTest, TheAreaGoingAwayIsPassedOnDockedOrNot) {
    watch->iconAdded(icon);
    emit area->gone();
    area->isDocked = true;
    emit area->moved();
    emit area->gone();
    EXPECT_EQ(gone.count(), 2);
}

TEST(TrayWatch, AnAreaIsThereUnlessTheSystemSaysNone) {
    const struct {
        bool tells;
        std::optional<bool> present;
        bool there;
    } rows[] = {
        {true, true, true},
        {true, false, false},
        {true, std::nullopt, true}, // cannot be told: the icon is made
        {false, false, true},       // an inert area is not asked
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.tells << " " << row.present.value_or(-1));
        FakeTrayArea* area = nullptr;
        const std::unique_ptr<TrayWatch> watch = WatchOn(area);
        area->tells = row.tells;
        area->isPresent = row.present;
        EXPECT_EQ(watch->areaPresent(), row.there);
        QSystemTrayIcon icon;
        watch->iconAdded(icon);
        EXPECT_EQ(area->watched, 1); // from the first ask on, once
    }
}

TEST_F(TrayWatchTest, AnAreaComingIsPassedOnFromTheFirstAsk) {
    QSignalSpy appeared(watch.get(), &TrayWatch::appeared);
    area->isPresent = false;
    ASSERT_FALSE(watch->areaPresent());
    emit area->appeared(); // no icon made yet
    EXPECT_EQ(appeared.count(), 1);
    watch->iconAdded(icon);
    emit area->appeared();
    EXPECT_EQ(appeared.count(), 2);
}

TEST(TrayWatch, AnAreaThatTellsNothingArmsNothing) {
    FakeTrayArea* area = nullptr;
    const std::unique_ptr<TrayWatch> watch = WatchOn(area);
    area->tells = false;
    QSystemTrayIcon icon;
    watch->iconAdded(icon);
    watch->iconRemoved();
    watch->iconAdded(icon);
    EXPECT_EQ(area->watched, 1);
    EXPECT_TRUE(watch->findChildren<QTimer*>().isEmpty()); // not even made
    EXPECT_FALSE(watch->foundUndocked());
}

TEST(TrayWatch, TheMenuIsTheAreasToDrawWhereItSaysSo) {
    FakeTrayArea* area = nullptr;
    const std::unique_ptr<TrayWatch> watch = WatchOn(area);
    for (const bool menus : {false, true}) {
        area->menus = menus;
        EXPECT_EQ(watch->areaDrawsMenus(), menus);
    }
}

// Off X11 (this test runs on Qt's offscreen platform), on Windows and without X11 the system's
// own area tells nothing, so a hidden program has no timer to wake it.
TEST(TrayWatch, TheSystemsAreaArmsNothingOffX11) {
    TrayWatch watch;
    QSystemTrayIcon icon;
    watch.iconAdded(icon);
    EXPECT_TRUE(watch.findChildren<QTimer*>().isEmpty());
}

} // namespace
