// The notification icon's reactions to what the tray watch tells, against a notification area the
// test drives: a window hidden in the area comes back when the area goes or never docks the icon,
// the menu goes to an area that draws it itself, built only then, and the icon waits for an area
// that is not there yet and is made afresh for each that comes. (Its clicks: qtwindowsystem_test.)
#include "tests/common/faketrayarea.h"

#include "platform/desktop/trayicon.h"

#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace kalnor::platform;

struct TrayIconTest : ::testing::Test {
    FakeTrayArea* area = nullptr;
    TrayIcon tray{WatchOn(area), nullptr};
    QWidget window;
    QWidget* picRespond = new QWidget(&window); // the record's window, as the program's

    NOTIFYICONDATA record() const {
        NOTIFYICONDATA data;
        data.hWnd = picRespond;
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = WM_MOUSEMOVE;
        return data;
    }
    QSystemTrayIcon* icon() const { return tray.findChild<QSystemTrayIcon*>(); }
};

TEST_F(TrayIconTest, AHiddenWindowShowsWhenTheAreaGoesOrNeverDocksTheIcon) {
    enum class Loss { Gone, NotDockedInTime };
    for (const Loss loss : {Loss::Gone, Loss::NotDockedInTime}) {
        SCOPED_TRACE(static_cast<int>(loss));
        window.hide();
        area->isDocked = loss == Loss::Gone;
        ASSERT_TRUE(tray.Shell_NotifyIconA(NIM_ADD, record()));
        if (loss == Loss::Gone) {
            emit area->moved(); // docked: the wait is over
            emit area->gone();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
        // A shown window is left as it is.
        emit area->gone();
        EXPECT_TRUE(window.isVisible());
        ASSERT_TRUE(tray.Shell_NotifyIconA(NIM_DELETE, record()));
    }
}

TEST_F(TrayIconTest, OnceTheWindowIsGoneTheAreaGoingReachesNothing) {
    ASSERT_TRUE(tray.Shell_NotifyIconA(NIM_ADD, record()));
    delete picRespond;
    emit area->gone();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TrayIconTest, WithNoAreaTheIconWaitsAndIsMadeAfreshForEachAreaThatComes) {
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    NOTIFYICONDATA data = record();
    data.hIcon = QIcon(picture);
    data.szTip = {'t', 'i', 'p'};
    area->isPresent = false;
    ASSERT_TRUE(tray.Shell_NotifyIconA(NIM_ADD, data));
    // Made now, Qt's icon would keep the kind the areas of this moment allow.
    EXPECT_EQ(icon(), nullptr);
    EXPECT_FALSE(tray.available());
    EXPECT_FALSE(tray.Shell_NotifyIconA(NIM_ADD, data)); // added already, if not made
    QPointer<QSystemTrayIcon> made;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        emit area->appeared();
        ASSERT_EQ(tray.findChildren<QSystemTrayIcon*>().size(), 1);
        EXPECT_TRUE(made.isNull()); // the last one went
        made = icon();
        EXPECT_EQ(made->toolTip(), QStringLiteral("tip"));
        EXPECT_FALSE(made->icon().isNull());
        QCoreApplication::processEvents(); // shown from the event loop
        EXPECT_TRUE(made->isVisible());
    }
    ASSERT_TRUE(tray.Shell_NotifyIconA(NIM_DELETE, data));
    EXPECT_TRUE(made.isNull());
    emit area->appeared(); // no icon wanted now
    EXPECT_EQ(icon(), nullptr);
    EXPECT_FALSE(tray.Shell_NotifyIconA(NIM_DELETE, data));
}

TEST_F(TrayIconTest, TheMenuGoesOnlyToAnAreaThatDrawsItAndIsBuiltOnlyThen) {
    QMenu menu;
    int built = 0;
    for (const bool drawn : {false, true}) {
        SCOPED_TRACE(drawn);
        area->menus = drawn;
        tray.setMenu([&] {
            ++built;
            return &menu;
        });
        ASSERT_TRUE(tray.Shell_NotifyIconA(NIM_ADD, record()));
        QCoreApplication::processEvents(); // the icon is shown from the event loop
        EXPECT_EQ(icon()->contextMenu(), drawn ? &menu : nullptr);
        EXPECT_EQ(built, drawn ? 1 : 0);
        // Given while the icon is there, it is handed over at once.
        tray.setMenu([&] { return &menu; });
        EXPECT_EQ(icon()->contextMenu(), drawn ? &menu : nullptr);
        ASSERT_TRUE(tray.Shell_NotifyIconA(NIM_DELETE, record()));
    }
}

} // namespace
