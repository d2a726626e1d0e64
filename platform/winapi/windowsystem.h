#pragma once
// The desktop services the main window calls, behind one interface: the program passes the Qt
// implementation (qtwindowsystem.h), tests a recording one.
#include "platform/winapi/windowsystemtypes.h"

#include <QString>

#include <cstdint>
#include <functional>

class QMenu;
class QWidget;

namespace kalnor::platform {

enum class Summons; // what a later start asks of the running copy (platform/os/summons.h)

class WindowSystem {
public:
    WindowSystem() = default;
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;
    virtual ~WindowSystem() = default;

    // Position (x, y) and outer size (cx, cy) in pixels; hWndInsertAfter HWND_TOPMOST keeps the
    // window in front, HWND_NOTOPMOST lets it go. Only the in-front state changes: the window is
    // neither shown nor activated, and keeps the keyboard focus where it was.
    virtual bool SetWindowPos(QWidget* hWnd, int hWndInsertAfter, int X, int Y, int cx, int cy,
                              unsigned uFlags) = 0;
    // Opens the program's help. The Windows help file does not exist here: the HTML page of the
    // same name (beside the file, or in the installed share folder) is shown in a help window.
    virtual bool WinHelpA(QWidget* hWndMain, const QString& lpHelpFile, unsigned uCommand,
                          std::uintptr_t dwData) = 0;
    // NIM_ADD and NIM_DELETE; the icon's clicks arrive at the record's hWnd as mouse messages
    // (WM_LBUTTONDOWN, WM_RBUTTONDOWN), and a window hidden there shows again when the
    // notification area goes away or never docks the icon (platform/desktop/trayicon.h).
    virtual bool Shell_NotifyIconA(unsigned dwMessage, const NOTIFYICONDATA& lpData) = 0;
    // The menu the notification area shows on its own (some never report a right click). It is
    // asked for only where the notification area draws the icon's menu itself; elsewhere a right
    // click reaches the window, which opens its menu there.
    virtual void SetTrayMenu(std::function<QMenu*()> menu) = 0;
    // Whether a notification area exists that shows the icon, so that a hidden window can be
    // brought back (one found not to dock the icon counts as none).
    virtual bool TrayAvailable() = 0;

    // Another copy of the program is running. The first call decides and holds the claim.
    virtual bool PrevInstance() = 0;
    // Whether this copy holds the single-instance claim (false before PrevInstance, and when no
    // claim could be made anywhere, so that the program runs without one).
    virtual bool HoldsInstanceLock() = 0;
    // Hands the running copy the command this start was given (kalnor --show, --toggle), with
    // this start's right to activate a window; false when no copy takes it.
    virtual bool SummonPrevInstance(Summons command) = 0;
    // This copy, holding the single-instance claim, takes the commands of later starts from now
    // on: each reaches summoned from the event loop, and while it runs AppActivate passes that
    // start's right to activate on.
    virtual void OnSummons(std::function<void(Summons)> summoned) = 0;
    // A message with one OK button, in front of every window (MB_TOPMOST, MB_SETFOREGROUND) with
    // the program's picture; it returns once the button is pressed.
    virtual void MsgBox(const QString& prompt) = 0;
    // Brings the top-level window with this title to the front.
    virtual void AppActivate(const QString& title) = 0;

    virtual QString ClipboardGetText() = 0;
    virtual void ClipboardSetText(const QString& text) = 0;

    // Whether a window can learn where it is on the screen (a Wayland window cannot).
    virtual bool ReportsWindowPosition() = 0;

    virtual QString AppPath() = 0; // the executable's folder
    virtual void End() = 0;        // ends the program at once
};

} // namespace kalnor::platform
