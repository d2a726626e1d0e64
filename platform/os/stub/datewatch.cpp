// Portable Qt only: a timer to the next local midnight. Clock changes and resumes are not seen.
#include "platform/os/datewatch.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>

namespace kalnor::platform {

std::time_t NextLocalMidnight(std::time_t t) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(t);
    const QDateTime next = now.date().addDays(1).startOfDay();
    return static_cast<std::time_t>(next.toSecsSinceEpoch());
}

DateWatch::DateWatch(QObject* parent, const QString& zoneFile)
    : QObject(parent), zoneFolder_(QFileInfo(zoneFile).absolutePath()) {
    fallback_ = new QTimer(this);
    fallback_->setSingleShot(true);
    connect(fallback_, &QTimer::timeout, this, &DateWatch::fired);
    zone_ = new QFileSystemWatcher(this);
    connect(zone_, &QFileSystemWatcher::directoryChanged, this, &DateWatch::fired);
}

DateWatch::~DateWatch() = default;

void DateWatch::start() {
    startUntil(std::chrono::system_clock::from_time_t(NextLocalMidnight(std::time(nullptr))));
}

void DateWatch::startUntil(std::chrono::system_clock::time_point when) {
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
    if (!fallback_->isActive())
        return std::nullopt;
    return std::chrono::system_clock::now() + std::chrono::milliseconds(fallback_->remainingTime());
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
