// Windows: a timer to the next local midnight, and the system's broadcasts that the clock or the
// time zone was changed (WM_TIMECHANGE) or the machine resumed (WM_POWERBROADCAST), either of
// which may cross a midnight. Qt's top-level windows receive both; a native event filter sees
// them there.
#include "platform/os/datewatch.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <windows.h>

#include <algorithm>
#include <ctime>

namespace kalnor::platform {

namespace {

// Lives as the watch's child for as long as the watch.
class ClockEvents : public QObject, public QAbstractNativeEventFilter {
public:
    explicit ClockEvents(DateWatch* watch) : QObject(watch), watch_(watch) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ClockEvents() override {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG" || !watch_->isActive())
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        const bool resumed =
            msg->message == WM_POWERBROADCAST &&
            (msg->wParam == PBT_APMRESUMEAUTOMATIC || msg->wParam == PBT_APMRESUMESUSPEND);
        if (msg->message == WM_TIMECHANGE || resumed) {
            // Every top-level window receives the broadcast: one firing, from the event loop.
            watch_->startUntil(std::chrono::system_clock::now());
        }
        return false;
    }

private:
    DateWatch* watch_;
};

} // namespace

std::time_t NextLocalMidnight(std::time_t t) {
    _tzset(); // a changed time zone is read again
    std::tm tm{};
    localtime_s(&tm, &t);
    tm.tm_mday += 1;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

DateWatch::DateWatch(QObject* parent, const QString& zoneFile)
    : QObject(parent), zoneFolder_(QFileInfo(zoneFile).absolutePath()) {
    fallback_ = new QTimer(this);
    fallback_->setSingleShot(true);
    fallback_->setTimerType(Qt::PreciseTimer);
    connect(fallback_, &QTimer::timeout, this, &DateWatch::fired);
    zone_ = new QFileSystemWatcher(this);
    connect(zone_, &QFileSystemWatcher::directoryChanged, this, &DateWatch::fired);
    if (QCoreApplication::instance())
        new ClockEvents(this);
}

DateWatch::~DateWatch() = default;

void DateWatch::start() {
    const std::time_t next = NextLocalMidnight(std::time(nullptr));
    startUntil(std::chrono::system_clock::from_time_t(next));
}

void DateWatch::startUntil(std::chrono::system_clock::time_point when) {
    // A zone file given as a file of its own (the system's zone lives in the registry).
    if (!active_ && QFileInfo(zoneFolder_).isDir())
        zone_->addPath(zoneFolder_);
    active_ = true;
    arm(when);
}

void DateWatch::stop() {
    active_ = false;
    disarm();
    if (!zone_->directories().isEmpty())
        zone_->removePaths(zone_->directories());
}

std::optional<std::chrono::system_clock::time_point> DateWatch::nextFiring() const {
    using namespace std::chrono;
    if (!fallback_->isActive())
        return std::nullopt;
    return system_clock::now() + milliseconds(fallback_->remainingTime());
}

void DateWatch::arm(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(when - system_clock::now());
    fallback_->start(static_cast<int>(std::max<milliseconds::rep>(0, left.count())));
}

void DateWatch::disarm() {
    fallback_->stop();
}

void DateWatch::fired() {
    if (!active_)
        return;
    arm(std::chrono::system_clock::from_time_t(NextLocalMidnight(std::time(nullptr))));
    emit DateMayHaveChanged();
}

} // namespace kalnor::platform
