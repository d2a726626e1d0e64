// What screen readers hear on Windows: each result and each piece of the date dialog's news
// raised as a UI Automation notification on the window's provider, with its text and kind, and
// still sent through Qt; without the system's call (before Windows 10 1709, Wine 8) Qt's alone.
// The system's calls are replaced by recorders: no screen reader is involved.
#include "platform/desktop/accessible.h"
#include "platform/os/win/uianotification.h"

#include "accessibleevents.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

namespace uia = kalnor::platform::uia;
using kalnor::platform::Announce;
using kalnor::platform::Notice;

// A provider that counts who holds it. A COM object ends through Release, never by a delete
// through IUnknown, which has no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class Provider final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    ULONG references = 0;
};
#pragma GCC diagnostic pop

struct Raised {
    IUnknown* provider;
    int kind;
    int processing;
    std::wstring text;
    std::wstring activity;
};

Provider provider;
std::vector<HWND> asked;
std::vector<Raised> raised;

HRESULT WINAPI hostProvider(HWND window, IUnknown** out) {
    asked.push_back(window);
    provider.AddRef();
    *out = &provider;
    return S_OK;
}

HRESULT WINAPI raiseNotification(IUnknown* p, int kind, int processing, BSTR text, BSTR activity) {
    raised.push_back({p, kind, processing, std::wstring(text, SysStringLen(text)),
                      std::wstring(activity, SysStringLen(activity))});
    return S_OK;
}

class AnnounceTest : public testing::Test {
protected:
    void SetUp() override {
        system = uia::CallsInUse();
        std::cout << "UIAutomationCore.dll here: UiaHostProviderFromHwnd "
                  << (system.hostProvider != nullptr ? "found" : "missing")
                  << ", UiaRaiseNotificationEvent "
                  << (system.raiseNotification != nullptr ? "found" : "missing") << "\n";
        uia::CallsInUse() = {hostProvider, raiseNotification};
        asked.clear();
        raised.clear();
        window.show();
    }
    void TearDown() override { uia::CallsInUse() = system; }

    uia::Calls system;
    QWidget window;
};

TEST_F(AnnounceTest, AResultAndTheDialogsNewsAreRaisedOnTheWindowWithTheirKinds) {
    AccessibleEvents a11y;
    auto* child = new QWidget(&window);
    child->show();
    Announce(child, QStringLiteral("3.25"), Notice::Result);
    Announce(&window, QStringLiteral("1989年1月7日、間隔 12日"), Notice::News);

    const auto hwnd = reinterpret_cast<HWND>(window.internalWinId());
    EXPECT_EQ(asked, (std::vector<HWND>{hwnd, hwnd})) << "the top-level window's provider";
    ASSERT_EQ(raised.size(), 2U);
    EXPECT_EQ(raised[0].provider, &provider);
    EXPECT_EQ(raised[0].text, L"3.25");
    EXPECT_EQ(raised[0].kind, uia::kKindActionCompleted);
    EXPECT_EQ(raised[0].processing, uia::kProcessingImportantMostRecent);
    EXPECT_EQ(raised[0].activity, L"kalnor-result");
    EXPECT_EQ(raised[1].text, QStringLiteral("1989年1月7日、間隔 12日").toStdWString());
    EXPECT_EQ(raised[1].kind, uia::kKindOther);
    EXPECT_EQ(raised[1].processing, uia::kProcessingMostRecent);
    EXPECT_EQ(raised[1].activity, L"kalnor-news");
    EXPECT_EQ(provider.references, 0U) << "each provider given back";
    // Qt's own route as well, which Qt 6.4 on Windows passes to no screen reader.
    EXPECT_EQ(a11y.announced(),
              (QStringList{QStringLiteral("3.25"), QStringLiteral("1989年1月7日、間隔 12日")}));
}

TEST_F(AnnounceTest, WithoutTheSystemsCallQtsRouteAlone) {
    uia::CallsInUse() = {hostProvider, nullptr};
    AccessibleEvents a11y;
    Announce(&window, QStringLiteral("3"), Notice::Result);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(a11y.announced(), QStringList{QStringLiteral("3")});
    EXPECT_FALSE(kalnor::platform::RaiseNotification(window.internalWinId(), QStringLiteral("3"),
                                                     Notice::Result));
}

} // namespace
