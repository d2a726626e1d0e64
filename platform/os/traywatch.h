#pragma once
// TrayWatch: what happens to the notification icon that Qt does not report. Given the icon, it
// says when the notification area goes away and when the icon is not docked in time, and whether
// the area draws the icon's menu itself, whether there is an area to take an icon now and when
// one comes where there was none. A notification area may take the desktop's selection
// and never dock the icon, so a while after the icon is added (or the area changes) the icon
// must be docked; its first docking ends that wait at once, so that a program hidden in the
// notification area has nothing left to wake it. Where the system tells nothing of its area
// (traywatchbackend.h) the watch is inert and arms no timer. The reactions are the tray icon's
// (platform/desktop/trayicon.h).
#include <QObject>

#include <chrono>
#include <memory>

class QSystemTrayIcon;

namespace kalnor::platform {

class TrayArea;

// How long a notification area has to dock the icon.
inline constexpr std::chrono::milliseconds kDockWait{3000};

class TrayWatch : public QObject {
    Q_OBJECT
public:
    explicit TrayWatch(QObject* parent = nullptr); // the system's own notification area
    TrayWatch(std::unique_ptr<TrayArea> area, std::chrono::milliseconds dockWait,
              QObject* parent = nullptr);
    ~TrayWatch() override;

    // Whether a notification area is there to take an icon now, true where the system cannot
    // tell. Starts the watch: from then on appeared() says when an area comes.
    bool areaPresent();
    // The icon was just added (and is shown from the event loop), or removed.
    void iconAdded(QSystemTrayIcon& icon);
    void iconRemoved();

    // The last dock wait found the icon in no notification area, so none can bring a hidden
    // window back; cleared when the icon is removed or docks.
    bool foundUndocked() const;
    bool areaDrawsMenus() const;

signals:
    // On the user-interface thread: the notification area went away...
    void gone();
    // ...or the dock wait after the icon was added or the area changed ended undocked.
    void undocked();
    // A notification area came where there was none (its program started after this one).
    void appeared();

private:
    void start();
    void moved();
    void dockWaitOver();

    struct State;
    std::unique_ptr<State> d_;
};

} // namespace kalnor::platform
