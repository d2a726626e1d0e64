#pragma once
// The handle table behind the window calls of commoncontrols.h: which classes are registered and
// which control each handle names. A handle names its control until the control is gone, by
// DestroyWindow or with its host, and no handle is given out twice by the same table. The
// program's calls reach the one table of the process; a table of its own starts as the program
// does, with no class registered.
#include "platform/winapi/commoncontrols.h"

#include <QObject>

#include <cstddef>
#include <map>

namespace kalnor::platform {

class HandleTable {
public:
    HandleTable() = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // As the free functions of the same names.
    bool InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
    HWND CreateWindowExA(DWORD dwExStyle, const char* lpClassName, const char* lpWindowName,
                         DWORD dwStyle, int x, int y, int nWidth, int nHeight, QWidget* hWndParent,
                         void* hMenu, void* hInstance, const void* lpParam);
    bool DestroyWindow(HWND hWnd);
    bool IsWindow(HWND hWnd) const;
    bool MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, bool bRepaint);
    LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
    HWND SetFocus(HWND hWnd);

    std::size_t size() const { return windows.size(); } // the controls it names

    // The table the free functions use, made on first use.
    static HandleTable& process();

private:
    QWidget* widgetOf(HWND hWnd) const;

    bool dateClassesRegistered = false;
    HWND lastHandle = 0;
    std::map<HWND, QWidget*> windows;
    // The context of the controls' destroyed connections: gone first, so that a control that
    // outlives its table leaves nothing to update.
    QObject watching;
};

} // namespace kalnor::platform
