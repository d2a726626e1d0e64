#include "platform/desktop/trayicon.h"

#include "platform/os/nativewindow.h"
#include "platform/os/traywatch.h"

#include <QAbstractEventDispatcher>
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
    connect(watch_.get(), &TrayWatch::appeared, this, &TrayIcon::remake);
    // Shown from the event loop: finding the notification area takes round trips to the
    // desktop, which at start-up would otherwise hold back the window that is shown next.
    showSoon_ = new QTimer(this);
    showSoon_->setSingleShot(true);
    showSoon_->setInterval(0);
    connect(showSoon_, &QTimer::timeout, this, &TrayIcon::showIcon);
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::Shell_NotifyIconA(unsigned dwMessage, const NOTIFYICONDATA& lpData) {
    if (dwMessage == NIM_ADD) {
        if (added_)
            return false; // already there
        added_ = true;
        picture_ = (lpData.uFlags & NIF_ICON) ? lpData.hIcon : QIcon();
        tip_ = (lpData.uFlags & NIF_TIP) ? QString::fromUtf8(lpData.szTip.data()) : QString();
        owner_ = lpData.hWnd;
        target_ = (lpData.uFlags & NIF_MESSAGE) ? lpData.hWnd : nullptr;
        // Made from the event loop, and after a window being shown has been drawn: finding the
        // notification area takes round trips to the desktop (the session bus, the X server),
        // which at start-up would otherwise hold back the window's first frame.
        QTimer::singleShot(0, this, &TrayIcon::makeOnceDrawn);
        return true;
    }
    if (dwMessage == NIM_DELETE) {
        if (!added_)
            return false;
        added_ = false;
        drop();
        return true;
    }
    return false;
}

// A window shown is drawn as soon as the event loop has handled what is queued for it: the icon
// waits until the loop has nothing left to do.
void TrayIcon::makeOnceDrawn() {
    const QWidget* window = owner_ ? owner_->window() : nullptr;
    if (added_ && window && window->isVisible()) {
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                &TrayIcon::makeIcon, Qt::SingleShotConnection);
        return;
    }
    makeIcon();
}

// Qt chooses the icon's kind (a StatusNotifierItem or an XEmbed window) once, from the areas
// there when it is first made: with none there yet, it is made when one comes (remake).
void TrayIcon::makeIcon() {
    if (added_ && !icon_ && watch_->areaPresent())
        make(); // unless deleted meanwhile, or made already
}

void TrayIcon::make() {
    icon_ = new QSystemTrayIcon(this);
    icon_->setIcon(picture_);
    icon_->setToolTip(tip_);
    connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
    showSoon_->start();
    watch_->iconAdded(*icon_);
}

void TrayIcon::showIcon() {
    giveMenu();
    icon_->show();
}

void TrayIcon::drop() {
    if (!icon_)
        return;
    showSoon_->stop();
    watch_->iconRemoved();
    icon_->hide();
    delete std::exchange(icon_, nullptr);
}

// A notification area came: the icon is made afresh, so that Qt chooses its kind anew and the
// new area takes it.
void TrayIcon::remake() {
    if (!added_)
        return;
    drop();
    make();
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
    // Qt is asked only once an area is there, since its answer fixes the icon's kind.
    if (!icon_ && !watch_->areaPresent())
        return false;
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
