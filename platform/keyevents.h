#pragma once
// Windows-style keyboard events for a single-line text box. Installed on a QLineEdit, it turns
// each QKeyEvent into KeyDown(KeyCode, Shift), KeyPress(KeyAscii) and KeyUp(KeyCode, Shift) with
// the codes a Windows handler expects (letters 65-90 whatever the case, digits 48-57, Enter 13,
// Escape 27, Backspace 8; Shift 1, Ctrl 2, Alt 4; KeyAscii as typed, 1-26 for Ctrl+letter).
//
// The arguments are references: connect with Qt::DirectConnection (the default for objects of
// one thread) and change them in the slot. A KeyAscii set to 0 swallows the key, a changed code
// types the new character instead. Keys without a character (arrows, Delete, Home, End) reach the
// box untouched. The box's own shortcut for a swallowed character does not fire, and the input
// method is switched off on the box so that every typed key passes the handler.
#include <QObject>

class QLineEdit;

namespace platform {

class KeyEvents : public QObject {
    Q_OBJECT
public:
    explicit KeyEvents(QLineEdit* box); // parented to the box

signals:
    void KeyDown(short& KeyCode, short& Shift);
    void KeyPress(short& KeyAscii);
    void KeyUp(short& KeyCode, short& Shift);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* box_;
};

} // namespace platform
