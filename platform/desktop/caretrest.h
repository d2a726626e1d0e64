#pragma once
// CaretRest: after a spell without a key or a click the text caret stops blinking and stays
// shown, as GTK desktops do by default; the next key or click starts it blinking again. A
// blinking caret wakes the process every half flash, all day long in a window that is always in
// front, so a caret nobody is using rests.
//
// The flash time is the application's (QStyleHints), and so is the event filter: every text box
// of the program rests and wakes together. Line edits follow a change of the flash time at once;
// a flash time of 0 shows a steady caret. No caret blinks while the application is inactive, so
// the spell is counted only while it is active: nothing wakes in a hidden or inactive program.
#include <QDeadlineTimer>
#include <QObject>

#include <chrono>

class QTimer;

namespace kalnor::platform {

inline constexpr std::chrono::milliseconds kCaretRestAfter{10'000};

class CaretRest : public QObject {
    Q_OBJECT
public:
    explicit CaretRest(std::chrono::milliseconds after = kCaretRestAfter,
                       QObject* parent = nullptr);
    ~CaretRest() override; // the caret blinks again as before

    bool isResting() const { return resting_; }
    std::chrono::milliseconds restAfter() const { return after_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rest();
    void wake();
    void restartSpell();
    void applicationStateChanged(Qt::ApplicationState state);

    std::chrono::milliseconds after_;
    QTimer* timer_ = nullptr;
    QDeadlineTimer restAt_; // end of the spell since the last key or click
    int flashTime_ = 0;     // the flash time while awake
    bool resting_ = false;
};

} // namespace kalnor::platform
