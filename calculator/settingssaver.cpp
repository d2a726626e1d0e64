/*
 * Measures what a save would write against what the file holds, and has the timer run only while a
 * change makes the two differ. begin comes first and saveMade follows each save.
 */
#include "calculator/settingssaver.h"

#include <QTimer>

namespace kalnor {

SettingsSaver::SettingsSaver(bool reportsPosition, std::chrono::milliseconds rest, QObject* parent)
    : QObject(parent), reportsPosition_(reportsPosition), rest_(new QTimer(this)) {
    rest_->setSingleShot(true);
    rest_->setInterval(rest);
    connect(rest_, &QTimer::timeout, this, &SettingsSaver::due);
}

void SettingsSaver::begin(const IniSettings& now) {
    startLeft_ = now.Left;
    startTop_ = now.Top;
    fileHolds_ = toWrite(now);
    rest_->stop();
}

void SettingsSaver::change(const IniSettings& now) {
    if (!fileHolds_)
        return;
    // Each change restarts the wait, so a window being dragged is saved once it rests.
    if (toWrite(now) == *fileHolds_)
        rest_->stop();
    else
        rest_->start();
}

IniSettings SettingsSaver::toWrite(const IniSettings& now) const {
    IniSettings s = now;
    // With the position pinned to its start values, a move alone gives change no difference to
    // see.
    if (!reportsPosition_) {
        s.Left = startLeft_;
        s.Top = startTop_;
    }
    return s;
}

void SettingsSaver::saveMade(const IniSettings& s, bool written) {
    rest_->stop();
    // After a failed save the old contents stay the measure, and the next differing change starts
    // the wait again.
    if (written)
        fileHolds_ = s;
}

bool SettingsSaver::isWaiting() const {
    return rest_->isActive();
}

} // namespace kalnor
