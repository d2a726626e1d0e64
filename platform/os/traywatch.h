#pragma once
// What the X11 desktop tells us that Qt does not pass on: the notification area going away.
// Everything here is inert on other platforms (offscreen, Wayland).
#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>

namespace kalnor::platform {

// Watches the owner of the notification area's selection (_NET_SYSTEM_TRAY_S<screen>) through
// XFixes selection events on Qt's own connection, and calls gone on the user-interface thread
// when the owner goes away (the tray program quit or was killed). Event-driven: no timer, no
// polling. A new owner replacing the old one is not a loss.
class X11TrayWatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11TrayWatcher(std::function<void()> gone);
    ~X11TrayWatcher() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Raised inside the native event filter; delivered to gone from the event loop.
    void lost();

private:
    void callGone();
    std::function<void()> gone_;
    std::uint32_t selection_ = 0;  // the selection's atom
    std::uint8_t notifyEvent_ = 0; // XFixes' first event: SelectionNotify
    bool watching_ = false;
};

} // namespace kalnor::platform
