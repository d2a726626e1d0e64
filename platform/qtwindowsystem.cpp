#include "platform/qtwindowsystem.h"

#include "platform/helpwindow.h"
#include "platform/twips.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

namespace kalnor::platform {

QtWindowSystem::QtWindowSystem() = default;
QtWindowSystem::~QtWindowSystem() {
    delete help_.data(); // a help window without an owner; one with an owner has gone with it
}

bool QtWindowSystem::SetWindowPos(QWidget* hWnd, int hWndInsertAfter, int X, int Y, int cx, int cy,
                                  unsigned uFlags) {
    if (!hWnd)
        return false;
    const bool wasVisible = hWnd->isVisible();
    const bool onTop = hWndInsertAfter == HWND_TOPMOST;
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
        hWnd->resize(cx - kFrameWidthTwips / tx, cy - kFrameHeightTwips / ty);
    }
    if ((uFlags & SWP_SHOWWINDOW) || wasVisible) {
        const bool noActivate = uFlags & SWP_NOACTIVATE;
        const bool had = hWnd->testAttribute(Qt::WA_ShowWithoutActivating);
        hWnd->setAttribute(Qt::WA_ShowWithoutActivating, noActivate || had);
        hWnd->show();
        hWnd->setAttribute(Qt::WA_ShowWithoutActivating, had);
    }
    return true;
}

QString QtWindowSystem::HelpPageFor(const QString& helpFile) {
    QFileInfo hlp(helpFile);
    const QString name = hlp.completeBaseName() + QStringLiteral(".html");
    QString beside = hlp.dir().filePath(name);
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

// The help page in the program's own help window; asked again, the same window comes to the front.
bool QtWindowSystem::WinHelpA(QWidget* hWndMain, const QString& lpHelpFile, unsigned,
                              std::uintptr_t) {
    QString page = HelpPageFor(lpHelpFile);
    const bool found = !page.isEmpty();
    if (!found) // the window says which page it looked for beside the program
        page = QFileInfo(lpHelpFile)
                   .dir()
                   .filePath(QFileInfo(lpHelpFile).completeBaseName() + QStringLiteral(".html"));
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
        tray_ = std::make_unique<QSystemTrayIcon>();
        if (lpData.uFlags & NIF_ICON)
            tray_->setIcon(lpData.hIcon);
        if (lpData.uFlags & NIF_TIP)
            tray_->setToolTip(QString::fromUtf8(lpData.szTip.data()));
        if (trayMenu_)
            tray_->setContextMenu(trayMenu_);
        trayTarget_ = (lpData.uFlags & NIF_MESSAGE) ? lpData.hWnd : nullptr;
        connect(tray_.get(), &QSystemTrayIcon::activated, this, &QtWindowSystem::trayActivated);
        tray_->show();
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

QString QtWindowSystem::UserConfigPath() {
    // $XDG_CONFIG_HOME/kalnor (default ~/.config/kalnor), whatever the application's name.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kalnor");
}

bool QtWindowSystem::ReportsWindowPosition() {
    // A Wayland client is never told where its window is; Qt reports a made-up place.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void QtWindowSystem::End() {
    QCoreApplication::exit(0);
}

} // namespace kalnor::platform
