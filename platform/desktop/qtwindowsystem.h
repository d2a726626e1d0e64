#pragma once
// The desktop services on Qt: the in-front state of the native window, QSystemTrayIcon (and on
// X11 a watch on the notification area), the single-instance lock (instancelock.h), QMessageBox,
// the clipboard and a help window of the program's own.
#include "platform/os/instancelock.h"
#include "platform/winapi/windowsystem.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

class QTimer;

#include <cstdint>
#include <functional>
#include <memory>

namespace kalnor::platform {

class HelpWindow;
class X11TrayWatcher;

// How long a notification area has to dock the icon, ms.
inline constexpr int kDockWaitMs = 3000;

class QtWindowSystem : public WindowSystem {
    Q_OBJECT
public:
    QtWindowSystem();
    ~QtWindowSystem() override;

    bool SetWindowPos(QWidget* hWnd, int hWndInsertAfter, int X, int Y, int cx, int cy,
                      unsigned uFlags) override;
    bool WinHelpA(QWidget* hWndMain, const QString& lpHelpFile, unsigned uCommand,
                  std::uintptr_t dwData) override;
    bool Shell_NotifyIconA(unsigned dwMessage, const NOTIFYICONDATA& lpData) override;
    void SetTrayMenu(std::function<QMenu*()> menu) override;
    bool TrayAvailable() override;
    bool PrevInstance() override;
    bool HoldsInstanceLock() override;
    void MsgBox(const QString& prompt) override;
    void AppActivate(const QString& title) override;
    QString ClipboardGetText() override;
    void ClipboardSetText(const QString& text) override;
    bool ReportsWindowPosition() override;
    QString AppPath() override;
    void End() override;

    // The help page for a help file path: "x/kalnor.hlp" -> "x/kalnor.html" when it exists,
    // else the installed copy; empty when there is none.
    static QString HelpPageFor(const QString& helpFile);

protected:
    // The notification area is watched from when someone first listens for its going.
    void connectNotify(const QMetaMethod& signal) override;

private:
    void setInFront(QWidget* window, bool onTop);
    void trayActivated(QSystemTrayIcon::ActivationReason reason);
    void checkDocked();         // the icon's window: docked, or trayUndocked
    void giveTrayItsMenu();     // the menu, to a notification area that draws it itself
    void iconMoved();           // docked at once, or waited for again
    std::uint32_t iconWindow(); // the icon's X11 window; 0 when it has none

    InstanceLock instanceLock_;
    QPointer<HelpWindow> help_;       // the one help window, while it is open
    QSystemTrayIcon* tray_ = nullptr; // a child, so that it can be found and driven in tests
    std::unique_ptr<X11TrayWatcher> trayWatcher_;
    // A notification area may take the selection and never dock the icon: a while after the icon
    // is added or the area changes, the icon's window must have been taken in. Single shot.
    QTimer* dockCheck_ = nullptr;
    bool dockedOnce_ = false; // the icon has docked since it was added
    bool undocked_ = false;   // the last check found the icon outside any notification area
    QPointer<QWidget> trayTarget_;
    std::function<QMenu*()> trayMenu_;
};

} // namespace kalnor::platform
