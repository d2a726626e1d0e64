#pragma once
// The desktop services the main window calls, behind one interface: the program passes the Qt
// implementation (qtwindowsystem.h), tests a recording one. The names and values are those of
// the services the window was designed against.
#include <QIcon>
#include <QString>

#include <array>
#include <cstdint>

class QMenu;
class QWidget;

namespace kalnor::platform {

// SetWindowPos
inline constexpr int HWND_TOPMOST = -1;
inline constexpr int HWND_NOTOPMOST = -2;
inline constexpr unsigned SWP_NOSIZE = 0x0001;
inline constexpr unsigned SWP_NOMOVE = 0x0002;
inline constexpr unsigned SWP_NOACTIVATE = 0x0010;
inline constexpr unsigned SWP_SHOWWINDOW = 0x0040;

// WinHelpA
inline constexpr unsigned HELP_FINDER = 0x000B;

// Shell_NotifyIconA
inline constexpr unsigned NIM_ADD = 0;
inline constexpr unsigned NIM_DELETE = 2;
inline constexpr unsigned NIF_MESSAGE = 1;
inline constexpr unsigned NIF_ICON = 2;
inline constexpr unsigned NIF_TIP = 4;

// Mouse messages, as the notification icon reports them to its window.
inline constexpr int WM_MOUSEMOVE = 0x0200;
inline constexpr int WM_LBUTTONDOWN = 0x0201;
inline constexpr int WM_RBUTTONDOWN = 0x0204;

// Frame of the window as the layout counts it: outer size = client size + these (twips).
inline constexpr int kFrameWidthTwips = 120;
inline constexpr int kFrameHeightTwips = 295;

// The notification icon's record. The icon's mouse messages arrive at hWnd as mouse moves whose
// x coordinate (in pixels) is the message number.
struct NOTIFYICONDATA {
    std::uint32_t cbSize = 88;
    QWidget* hWnd = nullptr;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    QIcon hIcon;
    std::array<char, 64> szTip{}; // UTF-8, NUL-terminated
};

// Twips per pixel of the screen the widget is on (15 at 96 dpi), rounded to a whole number.
int TwipsPerPixelX(const QWidget* w);
int TwipsPerPixelY(const QWidget* w);
// Twips to the nearest whole pixel.
int TwipsToPixels(int twips, int twipsPerPixel);
// Places w at a rectangle given in twips.
void PlaceTwips(QWidget* w, int left, int top, int width, int height, int twipsPerPixelX,
                int twipsPerPixelY);

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Position (x, y) and outer size (cx, cy) in pixels; hWndInsertAfter HWND_TOPMOST keeps the
    // window in front, HWND_NOTOPMOST lets it go.
    virtual bool SetWindowPos(QWidget* hWnd, int hWndInsertAfter, int X, int Y, int cx, int cy,
                              unsigned uFlags) = 0;
    // Opens the program's help. The Windows help file does not exist here: the HTML page of the
    // same name is opened instead (beside the file, or in the installed share folder).
    virtual bool WinHelpA(QWidget* hWndMain, const QString& lpHelpFile, unsigned uCommand,
                          std::uintptr_t dwData) = 0;
    virtual bool Shell_NotifyIconA(unsigned dwMessage, const NOTIFYICONDATA& lpData) = 0;
    // The menu the notification area shows on its own (some never report a right click).
    virtual void SetTrayMenu(QMenu* menu) = 0;
    // Whether a notification area exists, so that a hidden window can be brought back.
    virtual bool TrayAvailable() = 0;

    // Another copy of the program is running. The first call decides and holds the claim.
    virtual bool PrevInstance() = 0;
    virtual void MsgBox(const QString& prompt) = 0; // one OK button
    // Brings the top-level window with this title to the front.
    virtual void AppActivate(const QString& title) = 0;

    virtual QString ClipboardGetText() = 0;
    virtual void ClipboardSetText(const QString& text) = 0;

    virtual QString AppPath() = 0;        // the executable's folder
    virtual QString UserConfigPath() = 0; // the user's folder for kalnor's settings
    virtual void End() = 0;               // ends the program at once
};

} // namespace kalnor::platform
