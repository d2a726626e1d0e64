// The tray watch's policy, for every system: the dock wait, armed only where the backend's area
// can tell anything (traywatchbackend.h), and whether an area is there for an icon.
#include "platform/os/traywatch.h"
#include "platform/os/traywatchbackend.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

namespace kalnor::platform {

TrayArea::~TrayArea() = default;

bool TrayArea::watch() {
    return false;
}

std::optional<bool> TrayArea::docked() const {
    return std::nullopt;
}

bool TrayArea::drawsMenus() const {
    return true;
}

std::optional<bool> TrayArea::present() const {
    return std::nullopt;
}

struct TrayWatch::State {
    std::unique_ptr<TrayArea> area;
    std::chrono::milliseconds dockWait;
    QPointer<QSystemTrayIcon> icon; // while added
    bool started = false;           // the area was asked to watch (at the first ask or icon)
    bool tells = false;             // and it watches
    // The dock wait: made only once the area watches, so an inert watch has no timer at all.
    QTimer* dockCheck = nullptr;
    bool dockedOnce = false; // the icon has docked since it was added
    bool undocked = false;   // the last dock wait found the icon outside any notification area
};

TrayWatch::TrayWatch(QObject* parent) : TrayWatch(MakeTrayArea(), kDockWait, parent) {}

TrayWatch::TrayWatch(std::unique_ptr<TrayArea> area, std::chrono::milliseconds dockWait,
                     QObject* parent)
    : QObject(parent), d_(std::make_unique<State>()) {
    d_->area = std::move(area);
    d_->dockWait = dockWait;
}

TrayWatch::~TrayWatch() = default;

void TrayWatch::start() {
    if (d_->started)
        return;
    d_->started = true;
    d_->tells = d_->area->watch();
    if (!d_->tells)
        return;
    d_->dockCheck = new QTimer(this);
    d_->dockCheck->setSingleShot(true);
    d_->dockCheck->setInterval(d_->dockWait);
    connect(d_->dockCheck, &QTimer::timeout, this, &TrayWatch::dockWaitOver);
    connect(d_->area.get(), &TrayArea::gone, this, &TrayWatch::gone);
    connect(d_->area.get(), &TrayArea::moved, this, &TrayWatch::moved);
    connect(d_->area.get(), &TrayArea::appeared, this, &TrayWatch::appeared);
}

bool TrayWatch::areaPresent() {
    start();
    return !d_->tells || d_->area->present().value_or(true);
}

void TrayWatch::iconAdded(QSystemTrayIcon& icon) {
    d_->icon = &icon;
    d_->dockedOnce = false;
    start();
    if (d_->dockCheck)
        d_->dockCheck->start();
}

void TrayWatch::iconRemoved() {
    d_->icon = nullptr;
    d_->undocked = false;
    if (d_->dockCheck)
        d_->dockCheck->stop();
}

bool TrayWatch::foundUndocked() const {
    return d_->undocked;
}

bool TrayWatch::areaDrawsMenus() const {
    return d_->area->drawsMenus();
}

// The icon was taken in or let go, or the area has a new owner. Its first docking after it was
// added ends the wait at once; any later move (a new owner, whose icon Qt makes anew) is waited
// for again.
void TrayWatch::moved() {
    if (!d_->icon)
        return;
    if (!d_->dockedOnce && d_->area->docked() == std::optional<bool>(true)) {
        d_->dockedOnce = true;
        d_->undocked = false;
        d_->dockCheck->stop();
        return;
    }
    d_->dockCheck->start();
}

void TrayWatch::dockWaitOver() {
    if (!d_->icon)
        return;
    const std::optional<bool> docked = d_->area->docked();
    if (!docked)
        return; // nothing to say (an area that is no window's, no icon window yet)
    d_->undocked = !*docked;
    if (d_->undocked)
        emit undocked();
}

} // namespace kalnor::platform
