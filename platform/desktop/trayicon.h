#pragma once
// The notification icon, all of it in one place: Shell_NotifyIconA's add and delete on
// QSystemTrayIcon, its clicks as the mouse messages the record's window receives, the menu for a
// notification area that draws it itself, and the reactions to what the tray watch
// (platform/os/traywatch.h) tells: when the area goes away or never docks the icon, a window
// hidden there shows again, and an area that never docked it counts as none.
#include "platform/winapi/windowsystemtypes.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace kalnor::platform {

class TrayWatch;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // Makes a native window the foreground window (platform/os/nativewindow.h).
    using Foreground = std::function<bool(quintptr window)>;

    explicit TrayIcon(QObject* parent = nullptr); // watched as the system's area is
    TrayIcon(std::unique_ptr<TrayWatch> watch, QObject* parent,
             Foreground foreground = nullptr); // nothing: the system's
    ~TrayIcon() override;

    // NIM_ADD and NIM_DELETE: one icon at a time; false when there is none to delete or one
    // already. The icon reports its clicks to the record's hWnd when NIF_MESSAGE is set.
    bool Shell_NotifyIconA(unsigned dwMessage, const NOTIFYICONDATA& lpData);
    // The menu for a notification area that draws it itself, asked for only there.
    void setMenu(std::function<QMenu*()> menu);
    // Whether a notification area shows the icon, so that a hidden window can be brought back.
    bool available() const;

private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void giveMenu();
    void giveMenuTheKeyboard(); // the menu a right click opened
    void bringBack();           // the record's window, if hidden

    std::unique_ptr<TrayWatch> watch_;
    QSystemTrayIcon* icon_ = nullptr; // a child, so that it can be found and driven in tests
    QPointer<QWidget> owner_;         // the record's window, which a lost icon brings back
    QPointer<QWidget> target_;        // where the clicks go (NIF_MESSAGE)
    std::function<QMenu*()> menu_;
    Foreground foreground_;
};

} // namespace kalnor::platform
