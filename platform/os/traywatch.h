#pragma once
// What the X11 desktop tells us that Qt does not pass on: the notification area going away, and
// whether it draws the icon's menu itself. Everything here is inert on other platforms
// (offscreen, Wayland).
#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace kalnor::platform {

// Whether an X11 window has been taken into another one, as a notification area docks an icon:
// its parent is not the root window. Nothing when there is no X11 connection or no such window.
std::optional<bool> X11IsDocked(std::uint32_t window);

// Whether the notification area may draw the icon's menu itself from the menu the icon is given:
// where Qt hands the icon to a StatusNotifier host over D-Bus, which some hosts do without ever
// reporting a right click. An area that docks the icon's own window (XEmbed) passes the right
// click on instead. True where it cannot be told (Windows: Qt shows the given menu itself).
bool NotificationAreaDrawsMenus();

// Watches the owner of the notification area's selection (_NET_SYSTEM_TRAY_S<screen>) through
// XFixes selection events on Qt's own connection, and calls gone on the user-interface thread
// when the owner goes away (the tray program quit or was killed). A new owner replacing the old
// one is not a loss, but the icon may not be docked there: moved is called then, and when the
// icon's window (iconWindow, 0 when there is none) is taken into or out of another window.
// Event-driven: no timer, no polling.
class X11TrayWatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11TrayWatcher(std::function<void()> gone, std::function<void()> moved = {},
                            std::function<std::uint32_t()> iconWindow = {});
    ~X11TrayWatcher() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Raised inside the native event filter; delivered to gone from the event loop.
    void lost();
    void changed();

private:
    void callGone();
    void callMoved();
    std::function<void()> gone_;
    std::function<void()> moved_;
    std::function<std::uint32_t()> iconWindow_;
    std::uint32_t selection_ = 0;  // the selection's atom
    std::uint8_t notifyEvent_ = 0; // XFixes' first event: SelectionNotify
    bool watching_ = false;
};

} // namespace kalnor::platform
