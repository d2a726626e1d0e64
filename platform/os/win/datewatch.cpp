// Windows: a timer to the next local midnight, and the system's broadcasts that the clock or the
// time zone was changed (WM_TIMECHANGE) or the machine resumed (WM_POWERBROADCAST), either of
// which may cross a midnight. Qt's top-level windows receive both; a native event filter sees
// them there while the watch runs.
#include "platform/os/datewatchbackend.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

namespace kalnor::platform {

namespace {

class ClockEvents : public ClockChanges, public QAbstractNativeEventFilter {
public:
    ~ClockEvents() override { listen(false); }

    void watch(bool on) override { listen(on); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        const bool resumed =
            msg->message == WM_POWERBROADCAST &&
            (msg->wParam == PBT_APMRESUMEAUTOMATIC || msg->wParam == PBT_APMRESUMESUSPEND);
        if (msg->message == WM_TIMECHANGE || resumed)
            emit changed(); // every top-level window receives it: the watch fires once for all
        return false;
    }

private:
    void listen(bool on) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr || on == listening_)
            return;
        if (on)
            app->installNativeEventFilter(this);
        else
            app->removeNativeEventFilter(this);
        listening_ = on;
    }

    bool listening_ = false;
};

} // namespace

DateWatchParts MakeDateWatchParts() {
    return {std::make_unique<TimerAlarm>(), std::make_unique<ClockEvents>()};
}

} // namespace kalnor::platform
