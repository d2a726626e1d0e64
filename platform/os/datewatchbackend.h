#pragma once
// What the date watch needs of the system, below its policy (datewatch.cpp): a wake-up at a
// wall-clock moment and word that the clock or the time zone changed. Each backend supplies the
// two for its system through MakeDateWatchParts(); a new port writes these and nothing else.
// The os folder's own sources and its tests include this header; the layers above do not see it.
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace kalnor::platform {

// Rings once at the moment it is set to, however long the machine slept meanwhile (where the
// system can tell), and at once for a moment already past. It may ring early: where the system
// says that the wall clock was set, or where it cannot wait that long. Rings from the event loop,
// never inside set().
class WallClockAlarm : public QObject {
    Q_OBJECT
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual void set(TimePoint when) = 0; // replaces the moment set before
    virtual void cancel() = 0;
    // The moment it rings next, as the system holds it; none while cancelled or once it rang.
    virtual std::optional<TimePoint> when() const = 0;
    // The wall clock as this alarm reads it.
    virtual TimePoint now() const { return std::chrono::system_clock::now(); }

signals:
    void rang();
};

// Says, while it watches, that the wall clock was set, the machine resumed or the time zone
// changed: any of them may have moved the date.
class ClockChanges : public QObject {
    Q_OBJECT
public:
    virtual void watch(bool on) = 0;

signals:
    void changed();
};

// A plain timer: it counts the time awake, so it rings late after a suspend and takes no notice
// of a clock set meanwhile. It waits at most about 24 days and then rings early.
class TimerAlarm : public WallClockAlarm {
public:
    TimerAlarm();
    void set(TimePoint when) override;
    void cancel() override;
    std::optional<TimePoint> when() const override;

private:
    QTimer* timer_;
};

struct DateWatchParts {
    std::unique_ptr<WallClockAlarm> alarm;
    std::unique_ptr<ClockChanges> changes; // none where the system tells nothing
};

// This system's parts (each backend's datewatch.cpp).
DateWatchParts MakeDateWatchParts();

} // namespace kalnor::platform
