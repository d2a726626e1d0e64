#pragma once
// What the system itself knows of, or can do with, one of the program's native top-level windows
// where Qt does not say it or has no call for it. Only Windows has anything here; every other
// backend answers nothing, and the callers keep to Qt.
#include <QMargins>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace kalnor::platform {

// The frame the system draws around the window's client area, in the system's pixels: on
// Windows the window's visible bounds as the desktop composer gives them, else its window
// rectangle, around its client area (Qt's own frame margins there leave out the borders it takes
// to be invisible, which Windows without the composer draws). Nothing where the system has no
// such window or Qt's frame margins are the drawn frame (every other system).
std::optional<QMargins> DrawnFrameMargins(quintptr window);

// What screen readers are told: the outcome of what the user just did (a result), or news of the
// window's own (the date dialog's dates and interval after a change).
enum class Notice { Result, News };

// Tells screen readers the text from the window through the system's own call for it: on
// Windows (10 version 1709 and later) a UI Automation notification raised on the window's
// provider, a result as an action completed, news as another notification, either superseding
// one of the same kind not yet spoken. False where there is no such call (older Windows, Wine 8,
// every other system).
bool RaiseNotification(quintptr window, const QString& text, Notice kind);

// Makes the window the system's foreground window, which Windows asks of a program before a menu
// of its notification icon opens (SetForegroundWindow): without it the menu takes no keys and
// does not close on a click elsewhere, since the notification area, not the program, had the
// foreground. False where nothing was done (every other system, whose window system gives an
// open menu the keyboard itself).
bool BringToForeground(quintptr window);

} // namespace kalnor::platform
