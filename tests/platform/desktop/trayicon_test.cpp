// The notification icon's reactions to what the tray watch tells, against a notification area the
// test drives: a window hidden in the area comes back when the area goes or never docks the icon,
// and the menu goes to an area that draws it itself, built only then; a menu a right click opened
// is made the foreground window. (Its clicks: qtwindowsystem_test.)
#include "tests/common/faketrayarea.h"

#include "platform/desktop/trayicon.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kalnor::platform;

struct TrayIconTest : ::testing::Test {
    FakeTrayArea* area = nullptr;
    // The windows made the foreground window, and whether each was a shown menu then.
    std::vector<std::pair<quintptr, bool>> foregrounds;
    TrayIcon tray{WatchOn(area), nullptr, [this](quintptr made) {
                      const QWidget* popup = QApplication::activePopupWidget();
                      foregrounds.emplace_back(made, popup != nullptr && popup->isVisible());
                      return true;
                  }};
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

// Opens its menu when the record's window receives the right click, as the program's window does.
struct MenuOnRightClick : QObject {
    QMenu menu;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove &&
            static_cast<QMouseEvent*>(event)->position().x() == WM_RBUTTONDOWN)
            menu.popup(QPoint(20, 20));
        return false;
    }
};

// On Windows a notification icon's menu takes the keys and closes on a click elsewhere only if
// its program has the foreground: the open menu is made the foreground window, after it opened.
TEST_F(TrayIconTest, TheMenuARightClickOpensIsMadeTheForegroundWindow) {
    MenuOnRightClick opener;
    QMenu areas; // the menu the area draws, opened by Qt before the right click is reported
    areas.addAction(QStringLiteral("x"));
    opener.menu.addAction(QStringLiteral("y"));
    picRespond->setMouseTracking(true); // as the program's: the messages arrive as mouse moves
    ASSERT_TRUE(tray.Shell_NotifyIconA(NIM_ADD, record()));
    QCoreApplication::processEvents();
    const struct {
        const char* what;
        QSystemTrayIcon::ActivationReason reason;
        bool windowOpens, areaOpened;
        QMenu* brought; // the menu made the foreground window, if any
    } rows[] = {
        {"the window's menu", QSystemTrayIcon::Context, true, false, &opener.menu},
        {"the area's menu", QSystemTrayIcon::Context, false, true, &areas},
        {"a left click", QSystemTrayIcon::Trigger, false, false, nullptr},
        {"no menu opened", QSystemTrayIcon::Context, false, false, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        foregrounds.clear();
        if (r.windowOpens)
            picRespond->installEventFilter(&opener);
        if (r.areaOpened)
            areas.popup(QPoint(30, 30));
        emit icon()->activated(r.reason);
        picRespond->removeEventFilter(&opener);
        if (r.brought) {
            ASSERT_EQ(foregrounds.size(), 1U);
            EXPECT_EQ(foregrounds[0].first, r.brought->winId());
            EXPECT_TRUE(foregrounds[0].second) << "made the foreground window before it opened";
        } else {
            EXPECT_TRUE(foregrounds.empty());
        }
        opener.menu.hide();
        areas.hide();
    }
    ASSERT_TRUE(tray.Shell_NotifyIconA(NIM_DELETE, record()));
}

} // namespace
