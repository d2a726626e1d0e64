#include "platform/desktop/trayicon.h"

#include "platform/os/nativewindow.h"
#include "platform/os/traywatch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace kalnor::platform {

TrayIcon::TrayIcon(QObject* parent) : TrayIcon(std::make_unique<TrayWatch>(), parent) {}

TrayIcon::TrayIcon(std::unique_ptr<TrayWatch> watch, QObject* parent, Foreground foreground)
    : QObject(parent), watch_(std::move(watch)),
      foreground_(foreground ? std::move(foreground) : Foreground(&BringToForeground)) {
    connect(watch_.get(), &TrayWatch::gone, this, &TrayIcon::bringBack);
    connect(watch_.get(), &TrayWatch::undocked, this, &TrayIcon::bringBack);
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::Shell_NotifyIconA(unsigned dwMessage, const NOTIFYICONDATA& lpData) {
    if (dwMessage == NIM_ADD) {
        if (icon_)
            return false; // already there
        icon_ = new QSystemTrayIcon(this);
        if (lpData.uFlags & NIF_ICON)
            icon_->setIcon(lpData.hIcon);
        if (lpData.uFlags & NIF_TIP)
            icon_->setToolTip(QString::fromUtf8(lpData.szTip.data()));
        owner_ = lpData.hWnd;
        target_ = (lpData.uFlags & NIF_MESSAGE) ? lpData.hWnd : nullptr;
        connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
        // Docked from the event loop: finding the notification area takes round trips to the
        // desktop, which at start-up would otherwise hold back the window that is shown next.
        QTimer::singleShot(0, icon_, [this] {
            giveMenu();
            icon_->show();
        });
        watch_->iconAdded(*icon_);
        return true;
    }
    if (dwMessage == NIM_DELETE) {
        if (!icon_)
            return false;
        watch_->iconRemoved();
        icon_->hide();
        delete std::exchange(icon_, nullptr);
        return true;
    }
    return false;
}

void TrayIcon::activated(QSystemTrayIcon::ActivationReason reason) {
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
    if (target_) {
        QMouseEvent move(QEvent::MouseMove, QPointF(message, 0), QCursor::pos(), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target_, &move);
    }
    if (reason == QSystemTrayIcon::Context)
        giveMenuTheKeyboard();
}

// The menu is open by now: the area's own (Qt opens the menu it was given before it reports the
// right click) or the window's (it opens its menu on the message). On Windows the notification
// area had the foreground, and a menu of a program without it takes no keys and stays open on a
// click elsewhere: the menu's window is made the foreground window.
void TrayIcon::giveMenuTheKeyboard() {
    if (QWidget* menu = QApplication::activePopupWidget())
        foreground_(menu->winId());
}

void TrayIcon::setMenu(std::function<QMenu*()> menu) {
    menu_ = std::move(menu);
    if (icon_)
        giveMenu();
}

// Elsewhere a right click reaches the window, which opens the same menu: built only when needed.
void TrayIcon::giveMenu() {
    if (menu_ && watch_->areaDrawsMenus())
        icon_->setContextMenu(menu_());
}

bool TrayIcon::available() const {
    // Someone owning the selection is not enough: the icon must be where a person can click it.
    return QSystemTrayIcon::isSystemTrayAvailable() && !watch_->foundUndocked();
}

// Hidden in the notification area, the window would now be out of reach; a shown one is left
// as it is.
void TrayIcon::bringBack() {
    QWidget* window = owner_ ? owner_->window() : nullptr;
    if (window && !window->isVisible())
        window->show();
}

} // namespace kalnor::platform
