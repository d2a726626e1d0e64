/*
 * Keeps a table from integer handles to Qt widgets, so that date-time pickers can be made and
 * driven through calls shaped like the Windows API. InitCommonControlsEx must register the date
 * classes before CreateWindowExA will make a control. The handle it returns then leads every later
 * call to the widget, until the widget's destroyed signal removes the entry. The free functions at
 * the end forward to one table shared by the whole process.
 */
#include "platform/winapi/commoncontrols.h"

#include "platform/winapi/dates.h"
#include "platform/winapi/datetimepick.h"
#include "platform/winapi/handletable.h"

#include <QWidget>

namespace kalnor::platform {

// Made on first use, kept until the program ends.
HandleTable& HandleTable::process() {
    static HandleTable table;
    return table;
}

// Null for 0, for a handle never given out and for one whose control is gone; the callers rely on
// this to turn down stale handles.
QWidget* HandleTable::widgetOf(HWND hWnd) const {
    const auto it = windows.find(hWnd);
    return it != windows.end() ? it->second : nullptr;
}

// The size must match exactly. Class bits other than ICC_DATE_CLASSES are accepted with true but
// register nothing.
bool HandleTable::InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return false;
    if (picce->dwICC & ICC_DATE_CLASSES)
        dateClassesRegistered = true;
    return true;
}

HWND HandleTable::CreateWindowExA(DWORD /*dwExStyle*/, const char* lpClassName,
                                  const char* lpWindowName, DWORD dwStyle, int x, int y, int nWidth,
                                  int nHeight, QWidget* hWndParent, void* /*hMenu*/,
                                  void* /*hInstance*/, const void* lpParam) {
    if (lpClassName == nullptr || hWndParent == nullptr || (dwStyle & WS_CHILD) == 0)
        return 0;
    if (!dateClassesRegistered ||
        QString::fromLatin1(lpClassName)
                .compare(QLatin1String(DATETIMEPICK_CLASS), Qt::CaseInsensitive) != 0)
        return 0;
    // lpParam arrives untyped, so it must be null or point to a Clock; anything else is undefined
    // behaviour. An empty Clock falls back to the system time, since calling it would throw.
    const auto* clock = static_cast<const Clock*>(lpParam);
    const DateTime now = clock != nullptr && *clock ? (*clock)() : SystemNow();
    QWidget* control = MakeDateTimePick(dwStyle, now, hWndParent);
    // Screen readers read a control by its title; one made without a title is named after the
    // box it sits in.
    const QString title = QString::fromUtf8(lpWindowName != nullptr ? lpWindowName : "");
    control->setAccessibleName(title.isEmpty() ? hWndParent->accessibleName() : title);
    control->setGeometry(x, y, nWidth, nHeight);
    if (dwStyle & WS_VISIBLE)
        control->show();
    // Counts upwards and never goes back to a freed number, so an old handle cannot come to name a
    // newer control.
    const HWND handle = ++lastHandle;
    windows.emplace(handle, control);
    // Also covers a control deleted along with its parent. The handle is captured, not the widget,
    // because by the time destroyed is emitted the QWidget part no longer exists.
    QObject::connect(control, &QObject::destroyed, &watching,
                     [this, handle] { windows.erase(handle); });
    return handle;
}

// The handle is already invalid on return, so a second call with it gives false.
bool HandleTable::DestroyWindow(HWND hWnd) {
    QWidget* w = widgetOf(hWnd);
    if (w == nullptr)
        return false;
    delete w; // leaves the table through its destroyed signal
    return true;
}

bool HandleTable::IsWindow(HWND hWnd) const {
    return widgetOf(hWnd) != nullptr;
}

bool HandleTable::MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, bool bRepaint) {
    QWidget* w = widgetOf(hWnd);
    if (w == nullptr)
        return false;
    w->setGeometry(x, y, nWidth, nHeight);
    // update only schedules a repaint; the drawing happens later, from the event loop.
    if (bRepaint)
        w->update();
    return true;
}

// An unknown handle is not turned down here: the picker code receives a null widget and decides
// the result.
LRESULT HandleTable::SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return SendToDateTimePick(widgetOf(hWnd), Msg, wParam, lParam);
}

// Returns the handle it was given, unlike the Windows call, which returns the window that had the
// focus before.
HWND HandleTable::SetFocus(HWND hWnd) {
    QWidget* w = widgetOf(hWnd);
    if (w == nullptr)
        return 0;
    w->setFocus(Qt::OtherFocusReason);
    return hWnd;
}

// This and the functions below use the same table, so a registration made here holds for every
// later CreateWindowExA in the process.
bool InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    return HandleTable::process().InitCommonControlsEx(picce);
}

HWND CreateWindowExA(DWORD dwExStyle, const char* lpClassName, const char* lpWindowName,
                     DWORD dwStyle, int x, int y, int nWidth, int nHeight, QWidget* hWndParent,
                     void* hMenu, void* hInstance, const void* lpParam) {
    return HandleTable::process().CreateWindowExA(dwExStyle, lpClassName, lpWindowName, dwStyle, x,
                                                  y, nWidth, nHeight, hWndParent, hMenu, hInstance,
                                                  lpParam);
}

bool DestroyWindow(HWND hWnd) {
    return HandleTable::process().DestroyWindow(hWnd);
}

bool IsWindow(HWND hWnd) {
    return HandleTable::process().IsWindow(hWnd);
}

bool MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, bool bRepaint) {
    return HandleTable::process().MoveWindow(hWnd, x, y, nWidth, nHeight, bRepaint);
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return HandleTable::process().SendMessageA(hWnd, Msg, wParam, lParam);
}

HWND SetFocus(HWND hWnd) {
    return HandleTable::process().SetFocus(hWnd);
}

} // namespace kalnor::platform
