#pragma once
// Windows-style keyboard events for a single-line text box. Installed on a QLineEdit, it turns
// each QKeyEvent into KeyDown(KeyCode, Shift), KeyPress(KeyAscii) and KeyUp(KeyCode, Shift) with
// the codes a Windows handler expects:
//   KeyCode   letters 65-90 whatever the case, digits 48-57 (number pad 96-105), Backspace 8,
//             Tab 9, Enter 13, Shift 16, Ctrl 17, Alt 18, Escape 27, Space 32, PageUp/PageDown
//             33/34, End 35, Home 36, arrows 37-40, Insert 45, Delete 46, F1-F24 112-135;
//             punctuation by the key it sits on in the US layout (";" 186 ... "'" 222).
//   Shift     1 Shift, 2 Ctrl, 4 Alt, added; a modifier key counts itself on its KeyDown only.
//   KeyAscii  the UTF-16 code unit as typed for a printable key (as a signed 16-bit value, so
//             units from 0x8000 are negative), 1-26 for Ctrl+letter, 13 Enter, 27 Escape,
//             8 Backspace (Ctrl+Enter 10, Ctrl+Backspace 127). A character beyond 16 bits is
//             passed as its first (high surrogate) unit: left as it is, the whole character is
//             typed; cleared, nothing; changed, the new code.
//
// For one key: KeyDown, then KeyPress if the key types a character, then the box gets the key
// (unless swallowed), and KeyUp on release. Held keys repeat KeyDown and KeyPress, not KeyUp.
// Tab is left to focus navigation and raises nothing. Alt chords are left to the window's
// shortcuts; when none takes them they raise KeyDown/KeyUp but type nothing. Changes to KeyCode
// and Shift in the handlers are not acted on.
//
// The arguments are references: connect with Qt::DirectConnection (the default for objects of
// one thread) and change them in the slot. A KeyAscii set to 0 swallows the key, a changed code
// types the new character instead (a changed control code gives its key: 8 Backspace, 13 Enter,
// 1-26 the Ctrl+letter chord). Keys without a character (arrows, Delete, Home, End, Shift+Insert)
// reach the box untouched, but never with text of their own; one the box has no use for (F1,
// say) goes to the window's shortcuts first, as with any box, and one a shortcut takes raises
// nothing. A key with a character is taken from
// the window's shortcuts, and the box's own binding for it (Ctrl+V paste, Ctrl+A select all...)
// runs only if the handler left the code as it was. The input method is switched off on the box:
// the box tells it that it takes no input method, so the keys come straight to the box even while
// one is on for other programs. Text one still commits is first offered to Commit, which may
// rewrite it, then fed through KeyPress character by character, so every typed character passes
// the handler.
#include <QObject>
#include <QStringList>

class QKeyEvent;
class QLineEdit;

namespace kalnor::platform {

// Shift-state bits, and the codes of the keys the handlers look for.
inline constexpr short kShift = 1;
inline constexpr short kCtrl = 2;
inline constexpr short kAlt = 4;
inline constexpr short kBackspace = 8;
inline constexpr short kEnter = 13;
inline constexpr short kEscape = 27;

class KeyEvents : public QObject {
    Q_OBJECT
public:
    explicit KeyEvents(QLineEdit* box); // parented to the box

signals:
    void KeyDown(short& KeyCode, short& Shift);
    void KeyPress(short& KeyAscii);
    void KeyUp(short& KeyCode, short& Shift);
    void Commit(QString& text); // what an input method commits, before KeyPress sees it

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPress(const QKeyEvent& e); // true: the box does not get the event
    bool pressCharacters(const QStringList& chars, bool eventTypesThem);
    void typeText(const QString& s);
    void typeCode(short code);
    void inject(QKeyEvent& e);

    QLineEdit* box_;
    bool injecting_ = false; // our own replacement events pass the filter
};

} // namespace kalnor::platform
