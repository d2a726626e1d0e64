#pragma once
// The UI Automation calls a notification is raised with. MinGW has no import library for them
// and its header for them does not compile as C++: they are looked up in UIAutomationCore.dll
// when first needed, the provider taken as the COM object it is. A test puts recorders in their
// place.
#include <windows.h>

#include <oleauto.h>
#include <unknwn.h>

namespace kalnor::platform::uia {

// UiaHostProviderFromHwnd: the provider UI Automation itself has for a window.
using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND window, IUnknown** provider);
// UiaRaiseNotificationEvent (Windows 10 version 1709 and later; Wine 8 has none).
using RaiseNotificationEvent = HRESULT(WINAPI*)(IUnknown* provider, int kind, int processing,
                                                BSTR text, BSTR activityId);

struct Calls {
    HostProviderFromHwnd hostProvider = nullptr;
    RaiseNotificationEvent raiseNotification = nullptr;
};

// The calls RaiseNotification makes: the system's, looked up once, or a test's.
Calls& CallsInUse();

// NotificationKind and NotificationProcessing, as UI Automation's documentation numbers them.
inline constexpr int kKindActionCompleted = 2;
inline constexpr int kKindOther = 4;
inline constexpr int kProcessingImportantMostRecent = 1;
inline constexpr int kProcessingMostRecent = 3;

} // namespace kalnor::platform::uia
