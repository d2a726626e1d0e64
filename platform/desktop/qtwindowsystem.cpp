#include "platform/desktop/qtwindowsystem.h"
#include "kalnor/buildinfo.h"

#include "platform/desktop/helpwindow.h"
#include "platform/os/traywatch.h"
#include "platform/winapi/twips.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>
#include <utility>

namespace kalnor::platform {

QtWindowSystem::QtWindowSystem() : dockCheck_(new QTimer(this)) {
    dockCheck_->setSingleShot(true);
    dockCheck_->setInterval(kDockWaitMs);
    connect(dockCheck_, &QTimer::timeout, this, &QtWindowSystem::checkDocked);
}
QtWindowSystem::~QtWindowSystem() {
    delete help_.data(); // a help window without an owner; one with an owner has gone with it
}

bool QtWindowSystem::SetWindowPos(QWidget* hWnd, int hWndInsertAfter, int X, int Y, int cx, int cy,
                                  unsigned uFlags) {
    if (!hWnd)
        return false;
    if (hWndInsertAfter == HWND_TOPMOST || hWndInsertAfter == HWND_NOTOPMOST)
        setInFront(hWnd, hWndInsertAfter == HWND_TOPMOST);
    if (!(uFlags & SWP_NOMOVE))
        hWnd->move(X, Y);
    if (!(uFlags & SWP_NOSIZE)) {
        const int tx = TwipsPerPixelX(hWnd), ty = TwipsPerPixelY(hWnd);
        hWnd->resize(cx - kFrameWidthTwips / tx, cy - kFrameHeightTwips / ty);
    }
    // Whether the window shows is the window's own business: a window hidden in the
    // notification area stays hidden, and a shown one is neither shown afresh nor activated.
    return true;
}

void QtWindowSystem::setInFront(QWidget* window, bool onTop) {
    Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    // QWidget::setWindowFlags would re-create the native window, which unmaps it and maps it
    // again without the keyboard. The widget's flags are changed without telling the window
    // system, and the native window's flags in place: on X11 Qt then asks the window manager for
    // the state (_NET_WM_STATE_ABOVE through a message to the root window) and leaves the window
    // mapped, active and focused as it was; a hidden window gets the state when it is shown.
    window->overrideWindowFlags(flags);
    if (QWindow* native = window->windowHandle())
        native->setFlags(flags);
}

namespace {
// The page a help file path names beside itself: "x/kalnor.hlp" -> "x/kalnor.html".
QString pageBeside(const QFileInfo& hlp) {
    return hlp.dir().filePath(hlp.completeBaseName() + QStringLiteral(".html"));
}
} // namespace

QString QtWindowSystem::HelpPageFor(const QString& helpFile) {
    const QFileInfo hlp(helpFile);
    const QString name = hlp.completeBaseName() + QStringLiteral(".html");
    QString beside = pageBeside(hlp);
    if (QFileInfo::exists(beside))
        return beside;
    // Installed: <prefix>/bin/kalnor finds <prefix>/share/kalnor/kalnor.html.
    const QString installed =
        QDir(hlp.dir().filePath(QString::fromUtf8(buildinfo::kDataFolderFromBin)))
            .absoluteFilePath(name);
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("kalnor/") + name);
}

// The help page in the program's own help window; asked again, the same window comes to the front.
bool QtWindowSystem::WinHelpA(QWidget* hWndMain, const QString& lpHelpFile, unsigned,
                              std::uintptr_t) {
    QString page = HelpPageFor(lpHelpFile);
    const bool found = !page.isEmpty();
    if (!found) // the window says which page it looked for beside the program
        page = pageBeside(QFileInfo(lpHelpFile));
    if (!help_) {
        help_ = new HelpWindow(hWndMain);
        help_->showPage(page);
    }
    help_->setWindowState(help_->windowState() & ~Qt::WindowMinimized);
    help_->show();
    help_->raise();
    help_->activateWindow();
    return found;
}

bool QtWindowSystem::Shell_NotifyIconA(unsigned dwMessage, const NOTIFYICONDATA& lpData) {
    if (dwMessage == NIM_ADD) {
        if (tray_)
            return false; // already there
        tray_ = new QSystemTrayIcon(this);
        if (lpData.uFlags & NIF_ICON)
            tray_->setIcon(lpData.hIcon);
        if (lpData.uFlags & NIF_TIP)
            tray_->setToolTip(QString::fromUtf8(lpData.szTip.data()));
        trayTarget_ = (lpData.uFlags & NIF_MESSAGE) ? lpData.hWnd : nullptr;
        connect(tray_, &QSystemTrayIcon::activated, this, &QtWindowSystem::trayActivated);
        // Docked from the event loop: finding the notification area takes round trips to the
        // desktop, which at start-up would otherwise hold back the window that is shown next.
        QTimer::singleShot(0, tray_, [this] {
            giveTrayItsMenu();
            tray_->show();
        });
        dockedOnce_ = false;
        dockCheck_->start();
        return true;
    }
    if (dwMessage == NIM_DELETE) {
        if (!tray_)
            return false;
        dockCheck_->stop();
        undocked_ = false;
        tray_->hide();
        delete std::exchange(tray_, nullptr);
        return true;
    }
    return false;
}

void QtWindowSystem::trayActivated(QSystemTrayIcon::ActivationReason reason) {
    int message = 0;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        message = WM_LBUTTONDOWN;
        break;
    case QSystemTrayIcon::Context:
        message = WM_RBUTTONDOWN;
        break;
    default:
        return;
    }
    if (!trayTarget_)
        return;
    QMouseEvent move(QEvent::MouseMove, QPointF(message, 0), QCursor::pos(), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(trayTarget_, &move);
}

void QtWindowSystem::SetTrayMenu(std::function<QMenu*()> menu) {
    trayMenu_ = std::move(menu);
    if (tray_)
        giveTrayItsMenu();
}

void QtWindowSystem::giveTrayItsMenu() {
    if (trayMenu_ && NotificationAreaDrawsMenus())
        tray_->setContextMenu(trayMenu_());
}

bool QtWindowSystem::TrayAvailable() {
    // Someone owning the selection is not enough: the icon must be where a person can click it.
    return QSystemTrayIcon::isSystemTrayAvailable() && !undocked_;
}

void QtWindowSystem::connectNotify(const QMetaMethod& signal) {
    if (trayWatcher_ || signal != QMetaMethod::fromSignal(&WindowSystem::trayGone))
        return;
    trayWatcher_ = std::make_unique<X11TrayWatcher>(
        [this] { emit trayGone(); }, [this] { iconMoved(); }, [this] { return iconWindow(); });
}

std::uint32_t QtWindowSystem::iconWindow() {
    // Qt's X11 icon is a frameless top-level widget of its own, made when the icon is shown.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("QSystemTrayIconSys") && w->internalWinId())
            return static_cast<std::uint32_t>(w->internalWinId());
    }
    return 0;
}

// The icon's window was taken into another one or let go, or the notification area has a new
// owner. Its first docking after it was added ends the wait at once, so that a program hidden in
// the notification area wakes for nothing; any later move (a new owner, whose icon Qt makes
// anew) gets the dock wait again.
void QtWindowSystem::iconMoved() {
    if (!tray_)
        return;
    if (!dockedOnce_ && X11IsDocked(iconWindow()) == std::optional<bool>(true)) {
        dockedOnce_ = true;
        dockCheck_->stop();
        undocked_ = false;
        return;
    }
    dockCheck_->start();
}

void QtWindowSystem::checkDocked() {
    if (!tray_)
        return;
    // Nothing to say where the icon is not an X11 window (a D-Bus notification area, no X11).
    const std::optional<bool> docked = X11IsDocked(iconWindow());
    if (!docked)
        return;
    undocked_ = !*docked;
    if (undocked_)
        emit trayUndocked();
}

bool QtWindowSystem::PrevInstance() {
    return instanceLock_.claim() == InstanceLock::Claim::OtherCopy;
}

bool QtWindowSystem::HoldsInstanceLock() {
    return instanceLock_.held();
}

void QtWindowSystem::MsgBox(const QString& prompt) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), prompt,
                    QMessageBox::Ok);
    box.exec();
}

void QtWindowSystem::AppActivate(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == title && w->isVisible()) {
            w->raise();
            w->activateWindow();
            return;
        }
    }
}

QString QtWindowSystem::ClipboardGetText() {
    return QGuiApplication::clipboard()->text();
}

void QtWindowSystem::ClipboardSetText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString QtWindowSystem::AppPath() {
    return QCoreApplication::applicationDirPath();
}

bool QtWindowSystem::ReportsWindowPosition() {
    // A Wayland client is never told where its window is; Qt reports a made-up place.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void QtWindowSystem::End() {
    QCoreApplication::exit(0);
}

} // namespace kalnor::platform
