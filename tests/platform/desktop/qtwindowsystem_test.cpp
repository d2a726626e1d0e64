// The desktop services on Qt: where the help call finds its page, the window-position call, the
// message box and the notification icon's clicks.
#include "platform/desktop/helpwindow.h"
#include "platform/desktop/pictures.h"
#include "platform/desktop/qtwindowsystem.h"
#include "platform/winapi/twips.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Creates an empty file, making its parent folders first because QFile::open makes none. The file
// is closed when f goes out of scope. ASSERT_TRUE returns from this helper alone, so after a
// failure the calling test still runs on to its own expectations.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(HelpPage, FoundBesideTheProgramThenInTheInstalledShareFolder) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    // No page anywhere the search may look.
    qputenv("XDG_DATA_HOME", prefix.filePath(QStringLiteral("none")).toUtf8());
    // The "none" folder is not created, so both variables lead to nothing. They stay set for the
    // rest of the process, not just for this test.
    qputenv("XDG_DATA_DIRS", prefix.filePath(QStringLiteral("none")).toUtf8());
    const QString hlp = prefix.filePath(QStringLiteral("bin/kalnor.hlp"));
    // Just the path of the .hlp matters here: no such file is made. The search swaps in an .html
    // name and answers with an empty string when it finds none.
    EXPECT_EQ(kalnor::platform::QtWindowSystem::HelpPageFor(hlp), QString());

    // Relative to the program's bin folder this is ../share/kalnor, the usual layout under an
    // installation prefix.
    const QString installed = prefix.filePath(QStringLiteral("share/kalnor/kalnor.html"));
    touch(installed);
    EXPECT_EQ(kalnor::platform::QtWindowSystem::HelpPageFor(hlp), installed);

    // The installed page still exists at this point, so the answer shows which place takes
    // precedence, not merely that both are searched.
    const QString beside = prefix.filePath(QStringLiteral("bin/kalnor.html"));
    touch(beside);
    EXPECT_EQ(kalnor::platform::QtWindowSystem::HelpPageFor(hlp), beside);
}

// --- The window-position call: the in-front state alone ----------------------------------

// A top-level window with a text box, shown, and another window to take the activation.
struct InFrontFixture : ::testing::Test {
    // Waits until both windows are exposed, since show() returns before the window system has put
    // them on the screen and the tests need real native windows.
    void SetUp() override {
        box = new QLineEdit(&window);
        window.setWindowTitle(QStringLiteral("target"));
        window.resize(300, 60);
        window.show();
        other.setWindowTitle(QStringLiteral("other"));
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    }
    // Activation is a request that the window system answers later, hence the wait. A test that
    // skipped it could start with the wrong window active.
    void activate(QWidget& w) {
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Reads the widget's own flags. The native QWindow keeps a separate copy, which the tests
    // compare on its own where it matters.
    bool onTop() const { return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

    // Declared before the windows and so destroyed after them: no window handed to it outlives it.
    kalnor::platform::QtWindowSystem ws;
    QWidget window;
    // Owned by window, its parent, which deletes it.
    QLineEdit* box = nullptr;
    QWidget other;
};

TEST_F(InFrontFixture, SetsOrClearsTheHintInPlaceWithoutActivating) {
    using namespace kalnor::platform;
    // Frame sizes are kept in twips, 1440 to the inch, so at 96 dpi a pixel is 15 twips. Dividing
    // by these turns them into pixels for the size check below.
    const int tx = TwipsPerPixelX(&window), ty = TwipsPerPixelY(&window);
    struct Row {
        int insertAfter;
        bool before, after;
        QPoint pos;
        QSize outer;
    };
    // The rows cover setting and clearing the hint from both starting states. Position and size
    // differ from row to row, so values left over from the previous row would fail.
    const Row rows[] = {
        {HWND_TOPMOST, false, true, {40, 30}, {400, 107}},
        {HWND_TOPMOST, true, true, {41, 31}, {401, 107}},
        {HWND_NOTOPMOST, true, false, {0, 0}, {300, 90}},
        {HWND_NOTOPMOST, false, false, {120, 500}, {293, 107}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.insertAfter << " from " << r.before);
        // overrideWindowFlags changes the widget's record without hiding or recreating the window,
        // as setWindowFlags would. It does not tell the window system, so the next statement
        // passes the flags on to the QWindow by hand.
        window.overrideWindowFlags(
            window.windowFlags().setFlag(Qt::WindowStaysOnTopHint, r.before));
        window.windowHandle()->setFlags(window.windowFlags());
        activate(other);
        // Taken after the starting state is set up, so that the comparison below covers
        // SetWindowPos alone.
        const WId native = window.winId();
        EXPECT_TRUE(ws.SetWindowPos(&window, r.insertAfter, r.pos.x(), r.pos.y(), r.outer.width(),
                                    r.outer.height(), SWP_SHOWWINDOW | SWP_NOACTIVATE));
        EXPECT_EQ(onTop(), r.after);
        EXPECT_EQ(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), r.after);
        // pos() includes the window frame but size() does not. The position therefore compares
        // directly, while the frame has to be taken off the outer width and height that the call
        // was given.
        EXPECT_EQ(window.pos(), r.pos);
        EXPECT_EQ(window.size(), QSize(r.outer.width() - kFrameWidthTwips / tx,
                                       r.outer.height() - kFrameHeightTwips / ty));
        // The same native window, still shown, and the other window keeps the activation.
        EXPECT_EQ(window.winId(), native);
        EXPECT_TRUE(window.isVisible());
        // Lets a change of activation that is already queued arrive; without it the next check
        // could pass too early.
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &other);
    }
}

TEST_F(InFrontFixture, AnActiveWindowKeepsTheFocusAndAHiddenOneStaysHidden) {
    using namespace kalnor::platform;
    activate(window);
    box->setFocus();
    // The first pass sets the hint and the second clears it again, so both changes are tried on
    // the active window and the second loop starts from a cleared hint.
    for (int after : {HWND_TOPMOST, HWND_NOTOPMOST}) {
        ws.SetWindowPos(&window, after, window.x(), window.y(), 400, 107, 0x0050);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &window);
        EXPECT_EQ(QApplication::focusWidget(), box);
    }
    // The same calls on a hidden window: the hint must still be recorded for when it is next
    // shown, though the call must not show it.
    window.hide();
    for (int after : {HWND_TOPMOST, HWND_NOTOPMOST}) {
        ws.SetWindowPos(&window, after, window.x(), window.y(), 400, 107, 0x0050);
        QCoreApplication::processEvents();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(onTop(), after == HWND_TOPMOST);
    }
}

// The windows a window owns go in front with it, whether open already or opened later: the help
// window, a dialog. A pop-up (a menu) and a window it does not own are left as they are.
TEST_F(InFrontFixture, TheWindowsItOwnsAreInFrontWithIt) {
    using namespace kalnor::platform;
    // Requires the hint on the widget and, once there is a native window, on that too. A window
    // not yet created is judged by its widget flags alone.
    auto inFront = [](const QWidget* w) {
        return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
               (w->windowHandle() == nullptr ||
                w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    };
    // The dialogs and the menu have window as their parent, which deletes them, so the test does
    // not.
    auto* before = new QDialog(&window);
    before->show();
    // Exists when the hint is set but is not open yet; it is opened further down, while the hint
    // still holds.
    auto* menu = new QMenu(&window);
    ws.SetWindowPos(&window, HWND_TOPMOST, window.x(), window.y(), 400, 107, 0x0050);
    EXPECT_TRUE(inFront(before));
    auto* after = new QDialog(&window);
    after->show();
    EXPECT_TRUE(inFront(after));
    // The folder is empty: the help window has to open, and in front, even with no page at the
    // path it is given.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ws.WinHelpA(&window, dir.filePath(QStringLiteral("kalnor.hlp")), HELP_FINDER, 0);
    auto* help = window.findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(inFront(help));
    menu->popup(window.geometry().center());
    EXPECT_FALSE(menu->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    menu->hide();
    EXPECT_FALSE(other.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Clearing has to reach the dialog open before the hint was set as well as the two windows
    // opened after it.
    ws.SetWindowPos(&window, HWND_NOTOPMOST, window.x(), window.y(), 400, 107, 0x0050);
    for (const QWidget* w :
         {static_cast<QWidget*>(before), static_cast<QWidget*>(after), static_cast<QWidget*>(help)})
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            << w->metaObject()->className();
    // A window opened after the clearing must not pick up the earlier state.
    auto* later = new QDialog(&window);
    later->show();
    EXPECT_FALSE(inFront(later));
    // The help window belongs to the fixture's window and so outlives dir; it is closed while the
    // folder still exists.
    help->close();
}

// --- The notification icon's clicks, as the window receives them -------------------------

// Records the x coordinate of every mouse move, which is how the icon's messages arrive.
struct MessageRecorder : QObject {
    std::vector<int> messages;
    // Returning false lets the event go on to the watched window, so recording does not alter what
    // that window receives.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseMove)
            messages.push_back(static_cast<int>(static_cast<QMouseEvent*>(e)->position().x()));
        return false;
    }
};

// --- The message box ---------------------------------------------------------------------

// The notice of a second copy, while the running copy's window is kept in front of all others:
// in front of that one too, given the keyboard, with the program's picture.
TEST(MessageBox, ComesInFrontOfWindowsKeptInFrontWithTheProgramsPicture) {
    kalnor::platform::QtWindowSystem ws;
    QWidget running;
    running.setWindowFlag(Qt::WindowStaysOnTopHint);
    running.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&running));
    // QIcon has no equality operator, so icons are compared by their pixels at one size.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(32).toImage(); };
    const QImage program = picture(kalnor::platform::Picture(QStringLiteral("kalnor")));
    // Two null images compare equal, so a missing picture would let the comparison below pass.
    ASSERT_FALSE(program.isNull());

    bool seen = false;
    QTimer poll;
    // MsgBox blocks in an event loop of its own until the box closes, so the checks have to run
    // from a timer inside that loop. Each tick returns early until the box is both visible and
    // active.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || QApplication::activeWindow() != box)
            return;
        // Stopped before the checks, so they run once. Should the ASSERT below leave this lambda
        // early, the box stays open until the 5 s timer closes it.
        poll.stop();
        seen = true;
        EXPECT_EQ(box->text(), QStringLiteral("既に起動されています"));
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        ASSERT_NE(box->windowHandle(), nullptr);
        EXPECT_TRUE(box->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(picture(box->windowIcon()) == program) << "not the program's picture";
        box->accept();
    });
    poll.start(10);
    // Keeps a failing test from hanging: a box that never becomes active is closed after 5 s and
    // seen stays false. With poll as its context, the call is dropped once the test has ended.
    QTimer::singleShot(5000, &poll, [&] { QApplication::activeModalWidget()->close(); });
    ws.MsgBox(QStringLiteral("既に起動されています"));
    EXPECT_TRUE(seen) << "the box never showed, active";
}

TEST(TrayIcon, ClicksArriveAsMouseMessagesAtTheRecordsWindow) {
    using namespace kalnor::platform;
    QtWindowSystem ws;
    QWidget picRespond;
    // Without tracking, a widget gets mouse moves only while a button is held.
    picRespond.setMouseTracking(true);
    MessageRecorder recorder;
    picRespond.installEventFilter(&recorder);
    NOTIFYICONDATA data;
    data.hWnd = &picRespond;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_MOUSEMOVE;
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    data.hIcon = QIcon(picture);
    // The record holds bytes, not a QString: ten characters of three bytes each and two spaces
    // make 32.
    const QByteArray tip = QStringLiteral("数式電卓  【かるのる】").toUtf8();
    std::memcpy(data.szTip.data(), tip.constData(), tip.size());
    ASSERT_TRUE(ws.Shell_NotifyIconA(NIM_ADD, data));
    EXPECT_FALSE(ws.Shell_NotifyIconA(NIM_ADD, data)); // one icon
    auto* icon = ws.findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), QStringLiteral("数式電卓  【かるのる】"));

    // Only the single left and right clicks have a message; for the other two reasons the window
    // must receive nothing.
    const std::pair<QSystemTrayIcon::ActivationReason, std::vector<int>> rows[] = {
        {QSystemTrayIcon::Trigger, {WM_LBUTTONDOWN}},
        {QSystemTrayIcon::Context, {WM_RBUTTONDOWN}},
        {QSystemTrayIcon::DoubleClick, {}},
        {QSystemTrayIcon::MiddleClick, {}},
    };
    for (const auto& [reason, expected] : rows) {
        SCOPED_TRACE(reason);
        recorder.messages.clear();
        // Emitting the signal takes the place of a real click, so no notification area is needed.
        // The list is read straight afterwards with no event loop in between, so the message must
        // be delivered synchronously.
        emit icon->activated(reason);
        EXPECT_EQ(recorder.messages, expected);
    }

    EXPECT_TRUE(ws.Shell_NotifyIconA(NIM_DELETE, data));
    // The icon must be gone as soon as the call returns, not at a later turn of the event loop.
    EXPECT_EQ(ws.findChild<QSystemTrayIcon*>(), nullptr);
    EXPECT_FALSE(ws.Shell_NotifyIconA(NIM_DELETE, data));

    // Without NIF_MESSAGE the icon reports to nobody.
    data.uFlags = NIF_ICON | NIF_TIP;
    ASSERT_TRUE(ws.Shell_NotifyIconA(NIM_ADD, data));
    recorder.messages.clear();
    emit ws.findChild<QSystemTrayIcon*>()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(recorder.messages.empty());
}

} // namespace
