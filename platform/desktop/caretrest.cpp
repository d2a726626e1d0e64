/*
 * Turns caret blinking off for the whole application once input has been quiet for a set time, and
 * on again at the next input. The event filter calls restartSpell, which moves the deadline and
 * restarts the single-shot timer; its timeout calls rest. Losing activation stops the timer, and
 * regaining it restarts the timer with what is left before the deadline.
 */
#include "platform/desktop/caretrest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTimer>

namespace kalnor::platform {

CaretRest::CaretRest(std::chrono::milliseconds after, QObject* parent)
    : QObject(parent), after_(after), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setInterval(after);
    connect(timer_, &QTimer::timeout, this, &CaretRest::rest);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &CaretRest::applicationStateChanged);
    QCoreApplication::instance()->installEventFilter(this);
    // Set even when the application starts inactive, because the first activation works out its
    // wait from this deadline.
    restAt_ = QDeadlineTimer(after);
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        timer_->start();
}

CaretRest::~CaretRest() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    wake();
}

void CaretRest::rest() {
    if (resting_)
        return;
    QStyleHints* hints = QGuiApplication::styleHints();
    // Saved before the 0 goes in; the guard above keeps a second call from saving that 0 as the
    // time to restore.
    flashTime_ = hints->cursorFlashTime();
    resting_ = true;
    hints->setCursorFlashTime(0);
}

void CaretRest::wake() {
    if (!resting_)
        return;
    resting_ = false;
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

void CaretRest::restartSpell() {
    wake();
    restAt_ = QDeadlineTimer(after_);
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        timer_->start(after_); // a running timer starts over
}

void CaretRest::applicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) {
        timer_->stop();
        return;
    }
    // Back from elsewhere: the spell goes on from where it was.
    if (resting_)
        return;
    const auto left = restAt_.remainingTimeAsDuration();
    if (left.count() <= 0)
        rest();
    else
        timer_->start(std::chrono::duration_cast<std::chrono::milliseconds>(left));
}

bool CaretRest::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        restartSpell();
        break;
    default:
        break;
    }
    // The base filter returns false, so the input that ended the rest still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

} // namespace kalnor::platform
