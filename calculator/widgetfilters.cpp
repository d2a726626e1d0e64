/*
 * Takes or watches widget events before the widgets handle them, and turns them into signals or
 * label text. An event answered with true stops here; one passed to QObject::eventFilter, which
 * returns false, goes on to its widget. HoverHint only looks on, while the others hold some events
 * back.
 */
#include "calculator/widgetfilters.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <utility>

namespace kalnor {

PasteWays::PasteWays(QLineEdit* box) : QObject(box) {
    box->installEventFilter(this);
}

void PasteWays::pasteSelectionAt(const QPoint& at, const QString& text) {
    auto* box = static_cast<QLineEdit*>(parent());
    box->deselect();
    box->setCursorPosition(box->cursorPositionAt(at));
    // Emitted last, so a directly connected slot finds the caret already placed.
    emit selectionPasted(text);
}

bool PasteWays::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Ctrl+V matches Paste too, so the key test leaves it to the box's key events.
        if (k->matches(QKeySequence::Paste) && k->key() != Qt::Key_V) {
            emit pasteAsked();
            return true;
        }
    }
    // The press is swallowed as well, though only the release pastes, so one click hands the text
    // on once.
    if ((t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (t == QEvent::MouseButtonRelease && clipboard->supportsSelection())
            pasteSelectionAt(static_cast<QMouseEvent*>(event)->position().toPoint(),
                             clipboard->text(QClipboard::Selection));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

ReadingOnly::ReadingOnly(QLineEdit* box) : QObject(box) {
    box->installEventFilter(this);
}

bool ReadingOnly::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        emit focusArrived();
        static_cast<QLineEdit*>(watched)->deselect();
        return true;
    case QEvent::MouseButtonPress:
    // Qt sends a double-click's second press as this type, so it needs its own case.
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

IconMessages::IconMessages(QWidget* receiver) : QObject(receiver) {
    // Button-less mouse moves reach only a tracking widget.
    receiver->setMouseTracking(true);
    receiver->installEventFilter(this);
}

bool IconMessages::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseMove)
        return QObject::eventFilter(watched, event);
    const auto* m = static_cast<QMouseEvent*>(event);
    // A float holds whole numbers up to 16777216 exactly, so a message code in x survives the cast
    // back to int in picRespond_MouseMove.
    emit mouseMove(static_cast<int>(m->buttons()), 0, static_cast<float>(m->position().x()),
                   static_cast<float>(m->position().y()));
    return true;
}

HoverHint::HoverHint(QWidget* button, QLabel* label, QString hint)
    : QObject(button), label_(label), hint_(std::move(hint)) {
    button->setMouseTracking(true);
    button->installEventFilter(this);
}

bool HoverHint::eventFilter(QObject* watched, QEvent* event) {
    // Enter shows the hint before the mouse moves within the button.
    if (label_ && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter))
        label_->setText(hint_);
    return QObject::eventFilter(watched, event);
}

} // namespace kalnor
