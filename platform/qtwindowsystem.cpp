/*
 * Carries out window, help, notification-area, single-instance, message-box and clipboard calls,
 * shaped like the Windows API, on top of Qt. The notification-area calls share state: the menu may
 * be set before or after the icon is added, and a click on the icon goes through trayActivated to
 * the window given when it was added. The other lasting state is the instance lock, held from the
 * PrevInstance call that obtains it until this object is destroyed.
 */
#include "platform/qtwindowsystem.h"

#include "platform/twips.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace kalnor::platform {

QtWindowSystem::QtWindowSystem() = default;
QtWindowSystem::~QtWindowSystem() = default;

bool QtWindowSystem::SetWindowPos(QWidget* hWnd, int hWndInsertAfter, int X, int Y, int cx, int cy,
                                  unsigned uFlags) {
    if (!hWnd)
        return false;
    // Read before the flags change: re-creating the native window hides it, and a window that was
    // on screen would then not be shown again below.
    const bool wasVisible = hWnd->isVisible();
    const bool onTop = hWndInsertAfter == HWND_TOPMOST;
    // Other values of hWndInsertAfter leave the stay-in-front hint as it is.
    if (hWndInsertAfter == HWND_TOPMOST || hWndInsertAfter == HWND_NOTOPMOST) {
        if (hWnd->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
            // Changing the hint re-creates the native window, which hides it.
            hWnd->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        }
    }
    if (!(uFlags & SWP_NOMOVE))
        hWnd->move(X, Y);
    if (!(uFlags & SWP_NOSIZE)) {
        const int tx = TwipsPerPixelX(hWnd), ty = TwipsPerPixelY(hWnd);
        // cx and cy include the frame but resize does not, so the frame is converted from twips to
        // pixels and taken off. At 15 twips per pixel, a frame of 120 twips takes off 8 pixels.
        hWnd->resize(cx - kFrameWidthTwips / tx, cy - kFrameHeightTwips / ty);
    }
    // A hidden window stays hidden unless SWP_SHOWWINDOW is given.
    if ((uFlags & SWP_SHOWWINDOW) || wasVisible) {
        const bool noActivate = uFlags & SWP_NOACTIVATE;
        const bool had = hWnd->testAttribute(Qt::WA_ShowWithoutActivating);
        hWnd->setAttribute(Qt::WA_ShowWithoutActivating, noActivate || had);
        hWnd->show();
        // The attribute is only borrowed for this one show; left set, it would keep later shows
        // from activating the window.
        hWnd->setAttribute(Qt::WA_ShowWithoutActivating, had);
    }
    return true;
}

// Tries the help file's own folder, then the installed layout, then the standard data folders;
// empty when none has the page. Only the last suffix is replaced, so kalnor.hlp gives kalnor.html.
QString QtWindowSystem::HelpPageFor(const QString& helpFile) {
    QFileInfo hlp(helpFile);
    const QString name = hlp.completeBaseName() + QStringLiteral(".html");
    const QString beside = hlp.dir().filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    // Installed: <prefix>/bin/kalnor finds <prefix>/share/kalnor/kalnor.html.
    const QString installed =
        QDir(hlp.dir().filePath(QStringLiteral("../share/kalnor"))).absoluteFilePath(name);
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("kalnor/") + name);
}

bool QtWindowSystem::WinHelpA(QWidget*, const QString& lpHelpFile, unsigned, std::uintptr_t) {
    const QString page = HelpPageFor(lpHelpFile);
    if (page.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

// Handles adding and deleting one icon; any other message returns false. True for NIM_ADD means
// the icon was made, not that it is on screen yet.
bool QtWindowSystem::Shell_NotifyIconA(unsigned dwMessage, const NOTIFYICONDATA& lpData) {
    if (dwMessage == NIM_ADD) {
        if (tray_)
            return false; // already there
        tray_ = std::make_unique<QSystemTrayIcon>();
        if (lpData.uFlags & NIF_ICON)
            tray_->setIcon(lpData.hIcon);
        if (lpData.uFlags & NIF_TIP)
            tray_->setToolTip(QString::fromUtf8(lpData.szTip.data()));
        if (trayMenu_)
            tray_->setContextMenu(trayMenu_);
        // Without NIF_MESSAGE there is no target, and trayActivated drops the clicks.
        trayTarget_ = (lpData.uFlags & NIF_MESSAGE) ? lpData.hWnd : nullptr;
        connect(tray_.get(), &QSystemTrayIcon::activated, this, &QtWindowSystem::trayActivated);
        // Docked from the event loop: finding the notification area takes round trips to the
        // desktop, which at start-up would otherwise hold back the window that is shown next.
        QTimer::singleShot(0, tray_.get(), &QSystemTrayIcon::show);
        return true;
    }
    if (dwMessage == NIM_DELETE) {
        if (!tray_)
            return false;
        tray_->hide();
        tray_.reset();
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
    // The message number travels as the x coordinate of a mouse move, so the receiver must read x
    // as a code and not as a position. sendEvent delivers before it returns, which lets the event
    // live on the stack.
    QMouseEvent move(QEvent::MouseMove, QPointF(message, 0), QCursor::pos(), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(trayTarget_, &move);
}

void QtWindowSystem::SetTrayMenu(QMenu* menu) {
    trayMenu_ = menu;
    if (tray_)
        tray_->setContextMenu(menu);
}

bool QtWindowSystem::TrayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// True only when the lock is held elsewhere. Any other lock error, such as a folder that cannot be
// written, gives false, so the program still starts, but without holding the lock.
bool QtWindowSystem::PrevInstance() {
    if (instanceLock_)
        return false;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    auto lock = std::make_unique<QLockFile>(QDir(dir).filePath(QStringLiteral("kalnor.lock")));
    // A lock whose process is gone (a killed copy) is taken over by tryLock itself.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return lock->error() == QLockFile::LockFailedError;
    // Kept in the member because destroying a QLockFile releases it, which would let a second copy
    // start.
    instanceLock_ = std::move(lock);
    return false;
}

void QtWindowSystem::MsgBox(const QString& prompt) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), prompt,
                    QMessageBox::Ok);
    box.exec();
}

// Looks only at this process's windows and takes the first visible one whose title matches
// exactly; without a match nothing happens.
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

QString QtWindowSystem::UserConfigPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

// Only asks the event loop to stop: code after the call still runs, and nothing happens if no loop
// is running.
void QtWindowSystem::End() {
    QCoreApplication::exit(0);
}

} // namespace kalnor::platform
