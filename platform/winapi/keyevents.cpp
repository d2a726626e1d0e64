#include "platform/winapi/keyevents.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <vector>

namespace kalnor::platform {

namespace {

constexpr short kLineFeed = 10;
constexpr short kDelChar = 127;

struct KeyCode {
    int qtKey;
    short code;
};

// Keys whose code is not their character. Punctuation takes the code of the key it sits on in the
// US layout (the shifted symbols included), as the Windows virtual-key codes do there.
constexpr KeyCode kKeyCodes[] = {
    {Qt::Key_Backspace, kBackspace},
    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},
    {Qt::Key_Return, kEnter},
    {Qt::Key_Enter, kEnter},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_AltGr, 18},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Kanji, 25},
    {Qt::Key_Zenkaku_Hankaku, 25},
    {Qt::Key_Escape, kEscape},
    {Qt::Key_Henkan, 28},
    {Qt::Key_Muhenkan, 29},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Help, 47},
    {Qt::Key_ParenRight, 48},
    {Qt::Key_Exclam, 49},
    {Qt::Key_At, 50},
    {Qt::Key_NumberSign, 51},
    {Qt::Key_Dollar, 52},
    {Qt::Key_Percent, 53},
    {Qt::Key_AsciiCircum, 54},
    {Qt::Key_Ampersand, 55},
    {Qt::Key_Asterisk, 56},
    {Qt::Key_ParenLeft, 57},
    {Qt::Key_Meta, 91},
    {Qt::Key_Super_L, 91},
    {Qt::Key_Super_R, 92},
    {Qt::Key_Menu, 93},
    {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_yen, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
};

// The number pad has codes of its own for its digits and operators.
constexpr KeyCode kKeypadCodes[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},  {Qt::Key_Minus, 109},
    {Qt::Key_Period, 110},   {Qt::Key_Comma, 110}, {Qt::Key_Slash, 111},
};

short keyCodeOf(const QKeyEvent& e) {
    const int key = e.key();
    const bool keypad = e.modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<short>(keypad ? 96 + (key - Qt::Key_0) : key);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<short>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<short>(112 + (key - Qt::Key_F1));
    if (keypad) {
        for (const KeyCode& k : kKeypadCodes)
            if (k.qtKey == key)
                return k.code;
    }
    for (const KeyCode& k : kKeyCodes)
        if (k.qtKey == key)
            return k.code;
    return 0;
}

// Shift state as a key handler sees it: a modifier key counts itself while it goes down and no
// longer when it comes up.
short shiftOf(const QKeyEvent& e) {
    const Qt::KeyboardModifiers m = e.modifiers();
    short s = 0;
    if (m & Qt::ShiftModifier)
        s |= kShift;
    if (m & Qt::ControlModifier)
        s |= kCtrl;
    if (m & Qt::AltModifier)
        s |= kAlt;
    short own = 0;
    switch (e.key()) {
    case Qt::Key_Shift:
        own = kShift;
        break;
    case Qt::Key_Control:
        own = kCtrl;
        break;
    case Qt::Key_Alt:
        own = kAlt;
        break;
    default:
        break;
    }
    if (e.type() == QEvent::KeyPress)
        s |= own;
    else
        s &= static_cast<short>(~own);
    return s;
}

bool isTab(const QKeyEvent& e) {
    return e.key() == Qt::Key_Tab || e.key() == Qt::Key_Backtab;
}

bool printable(char16_t c) {
    return c >= 32 && c != 127;
}

// What a key types, one character at a time: a control code for Enter, Escape, Backspace and
// Ctrl+letter, the typed text for a printable key, nothing otherwise. hidden is set when the key
// carries text that must not reach the box on its own (an Alt chord types nothing).
struct Typed {
    QStringList chars;
    bool hidden = false;
};

QStringList charactersOf(const QString& text) {
    QStringList chars;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        chars.push_back(text.mid(i, n));
        i += n - 1;
    }
    return chars;
}

QString control(short code) {
    return QString(QChar(static_cast<char16_t>(code)));
}

Typed typedBy(const QKeyEvent& e) {
    const Qt::KeyboardModifiers m = e.modifiers();
    const bool ctrl = m & Qt::ControlModifier;
    const bool alt = m & Qt::AltModifier;
    const int key = e.key();
    Typed t;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        t.chars = {control(ctrl ? kLineFeed : kEnter)};
        return t;
    case Qt::Key_Escape:
        t.chars = {control(kEscape)};
        return t;
    case Qt::Key_Backspace:
        t.chars = {control(ctrl ? kDelChar : kBackspace)};
        return t;
    default:
        break;
    }
    if (ctrl && !alt) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            t.chars = {control(static_cast<short>(key - Qt::Key_A + 1))};
        else if (key == Qt::Key_Space)
            t.chars = {QStringLiteral(" ")};
        return t;
    }
    const QString text = e.text();
    if (text.isEmpty() || !printable(text.at(0).unicode()))
        return t;
    if (alt && !ctrl) {
        t.hidden = true;
        return t;
    }
    t.chars = charactersOf(text);
    return t;
}

// Answers an input method's questions as the widget would, except that it takes no input method
// (Qt::ImEnabled false): input methods then hand the keys on untouched. A QLineEdit says it takes
// one whenever it is editable, whatever Qt::WA_InputMethodEnabled says.
void answerWithoutInputMethod(const QWidget& widget, QInputMethodQueryEvent& query) {
    const auto queries = static_cast<unsigned>(query.queries().toInt());
    for (int bit = 0; bit < 32; ++bit) {
        const unsigned one = 1U << bit;
        if ((queries & one) == 0)
            continue;
        const auto q = static_cast<Qt::InputMethodQuery>(one);
        query.setValue(q, q == Qt::ImEnabled ? QVariant(false) : widget.inputMethodQuery(q));
    }
    query.accept();
}

} // namespace

KeyEvents::KeyEvents(QLineEdit* box) : QObject(box), box_(box) {
    box_->setAttribute(Qt::WA_InputMethodEnabled, false);
    box_->installEventFilter(this);
}

bool KeyEvents::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_ || injecting_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // A key that types something belongs to the handler: take it from the window's
        // shortcuts, and keep the box's own key bindings out of it.
        auto* ke = static_cast<QKeyEvent*>(event);
        if (isTab(*ke))
            return false;
        // Alt chords stay with the window (mnemonics, menus); they type nothing in the box.
        if (typedBy(*ke).chars.empty())
            return false;
        ke->accept();
        return true;
    }
    case QEvent::KeyPress:
        return keyPress(*static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Held keys repeat their key-down only.
        if (isTab(*ke) || ke->isAutoRepeat())
            return false;
        short code = keyCodeOf(*ke);
        short shift = shiftOf(*ke);
        emit KeyUp(code, shift);
        return false;
    }
    case QEvent::FocusIn:
        // QLineEdit turns the input method back on when it becomes editable again.
        box_->setAttribute(Qt::WA_InputMethodEnabled, false);
        return false;
    case QEvent::InputMethodQuery:
        answerWithoutInputMethod(*box_, *static_cast<QInputMethodQueryEvent*>(event));
        return true;
    case QEvent::InputMethod: {
        // Committed text is fed through KeyPress like typed keys; a composition in progress is
        // never shown.
        QString text = static_cast<QInputMethodEvent*>(event)->commitString();
        if (!text.isEmpty())
            emit Commit(text);
        pressCharacters(charactersOf(text), false);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool KeyEvents::keyPress(const QKeyEvent& e) {
    if (isTab(e))
        return false; // focus navigation, not a key for the box
    short code = keyCodeOf(e);
    short shift = shiftOf(e);
    emit KeyDown(code, shift);
    const Typed t = typedBy(e);
    if (t.hidden)
        return true;
    if (!t.chars.empty())
        return pressCharacters(t.chars, true);
    if (e.text().isEmpty())
        return false;
    // The key types nothing here, but the box would still insert the text of some chords (Ctrl
    // with a number-pad key, for one): it gets the key without its text.
    QKeyEvent bare(e.type(), e.key(), e.modifiers(), e.nativeScanCode(), e.nativeVirtualKey(),
                   e.nativeModifiers(), QString(), e.isAutoRepeat(), e.count());
    inject(bare);
    return true;
}

bool KeyEvents::pressCharacters(const QStringList& chars, bool eventTypesThem) {
    // Each character passes KeyPress with its first UTF-16 code unit. A code that comes back
    // unchanged types its character, a changed one types the new code, a cleared one nothing.
    std::vector<short> codes;
    bool unchanged = true;
    for (const QString& c : chars) {
        const auto original = static_cast<short>(c.at(0).unicode());
        short code = original;
        emit KeyPress(code);
        unchanged = unchanged && code == original;
        codes.push_back(code);
    }
    if (unchanged && eventTypesThem)
        return false; // the key itself does exactly this
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const QString& c = chars.at(static_cast<qsizetype>(i));
        if (codes[i] == static_cast<short>(c.at(0).unicode()) && printable(c.at(0).unicode()))
            typeText(c);
        else if (codes[i] != 0)
            typeCode(codes[i]);
    }
    return true;
}

void KeyEvents::typeText(const QString& s) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, s);
    inject(e);
}

void KeyEvents::typeCode(short code) {
    const auto unit = static_cast<char16_t>(code);
    if (printable(unit)) {
        typeText(QString(QChar(unit)));
        return;
    }
    int key = 0;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    switch (code) {
    case kBackspace:
        key = Qt::Key_Backspace;
        break;
    case kEnter:
        key = Qt::Key_Return;
        break;
    case kEscape:
        key = Qt::Key_Escape;
        break;
    case kLineFeed:
        key = Qt::Key_Return;
        mods = Qt::ControlModifier;
        break;
    case kDelChar:
        key = Qt::Key_Backspace;
        mods = Qt::ControlModifier;
        break;
    default:
        if (code >= 1 && code <= 26) {
            key = Qt::Key_A + (code - 1);
            mods = Qt::ControlModifier;
        }
        break;
    }
    if (key == 0)
        return; // a control code the box has no key for
    QKeyEvent e(QEvent::KeyPress, key, mods, QString(QChar(unit)));
    inject(e);
}

void KeyEvents::inject(QKeyEvent& e) {
    injecting_ = true;
    QCoreApplication::sendEvent(box_, &e);
    injecting_ = false;
}

} // namespace kalnor::platform
