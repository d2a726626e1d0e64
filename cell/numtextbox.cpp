/*
 * A cell whose line edit shows either the value or the formula, while the engine holds the stored
 * text. setText stores a text, evaluates it and shows the result; a double-click puts the formula
 * back in the box, and commit passes the edited text to setText again. The editing_ flag tells
 * which of the two the box holds, and commit relies on it. Keys arrive through KeyEvents, while
 * double-clicks and focus changes come through the event filter.
 */
#include "cell/numtextbox.h"

#include "platform/winapi/keyevents.h"
#include "platform/winapi/twips.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace kalnor {

namespace {

constexpr int kNewWidthTwips = 4800;
constexpr int kNewHeightTwips = 3600;
constexpr char16_t kBlank = 32;

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

NumTextBox::NumTextBox(const QString& instanceName, QWidget* parent)
    : QWidget(parent), instanceName_(instanceName) {
    Text1 = new QLineEdit(this);
    auto* keys = new platform::KeyEvents(Text1);
    // Signal to signal, so the references reach the host's slots and their changes travel back.
    connect(keys, &platform::KeyEvents::KeyDown, this, &NumTextBox::KeyDown);
    connect(keys, &platform::KeyEvents::KeyPress, this, &NumTextBox::Text1_KeyPress);
    connect(keys, &platform::KeyEvents::KeyUp, this, &NumTextBox::KeyUp);
    connect(Text1, &QLineEdit::textChanged, this, &NumTextBox::Change);
    Text1->installEventFilter(this);
    setFocusProxy(Text1);

    resize(kNewWidthTwips / platform::TwipsPerPixelX(this),
           kNewHeightTwips / platform::TwipsPerPixelY(this));
    Text1->setGeometry(rect()); // a hidden control gets no resize event until it is shown
    Text1->setFont(hostFont());
    setText(instanceName_);
}

QString NumTextBox::Text() const {
    return fromUtf8(engine_.Text);
}

// The engine must have the new text before Value() is asked. editing_ is cleared after display, so
// a slot on Change still sees the old state, and one on PropertyChanged the new.
void NumTextBox::setText(const QString& t) {
    engine_.Text = t.toStdString();
    display(fromUtf8(engine_.Value().toText()));
    editing_ = false;
    emit PropertyChanged(kTextKey);
}

CellValue NumTextBox::Value() {
    return engine_.Value();
}

QFont NumTextBox::Font() const {
    return Text1->font();
}

void NumTextBox::setFont(const QFont& f) {
    Text1->setFont(f);
    emit PropertyChanged(kFontKey);
}

QString NumTextBox::FlgErr() const {
    return fromUtf8(engine_.FlgErr);
}
void NumTextBox::setFlgErr(const QString& s) {
    engine_.FlgErr = s.toStdString();
}
QString NumTextBox::ErrMsg() const {
    return fromUtf8(engine_.ErrMsg);
}
void NumTextBox::setErrMsg(const QString& s) {
    engine_.ErrMsg = s.toStdString();
}

void NumTextBox::ReadProperties(const PropertyBag& bag) {
    setText(bag.ReadProperty(kTextKey, instanceName_).toString());
    const QVariant font = bag.ReadProperty(kFontKey, hostFont());
    QFont f = hostFont();
    // A bag backed by a text file may hand the font back in its text form.
    if (font.typeId() == QMetaType::QString)
        f.fromString(font.toString());
    else if (font.canConvert<QFont>())
        f = font.value<QFont>();
    setFont(f);
}

void NumTextBox::WriteProperties(PropertyBag& bag) const {
    bag.WriteProperty(kTextKey, Text(), instanceName_);
    bag.WriteProperty(kFontKey, Font(), hostFont());
}

void NumTextBox::resizeEvent(QResizeEvent* e) {
    Text1->setGeometry(0, 0, width(), height());
    QWidget::resizeEvent(e);
}

bool NumTextBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Text1)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // The box handles the click first (it selects a word), then the cell opens the formula,
        // which leaves the caret at its end.
        static_cast<QObject*>(Text1)->event(event);
        // Calling event() directly bypasses the filters, so this case does not re-enter itself.
        // Returning true then keeps Qt from delivering the double-click a second time.
        Text1_DblClick();
        return true;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            commit();
        // The box still needs the event for its own focus handling, so it is passed on even after
        // a commit.
        return false;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void NumTextBox::Text1_KeyPress(short& KeyAscii) {
    // The host may have changed the code by the time it is tested: set to 0, it neither commits
    // nor starts editing.
    emit KeyPress(KeyAscii);
    if (KeyAscii == platform::kEnter) {
        commit();
        KeyAscii = 0;
    } else if (static_cast<char16_t>(KeyAscii) > kBlank) {
        editing_ = true;
    }
}

void NumTextBox::Text1_DblClick() {
    // Showing the stored formula now would discard what the user has typed.
    if (editing_)
        return;
    display(Text());
    editing_ = true;
}

// Without the flag, leaving a cell that holds "=1+2" and shows "3" would store "3" and lose the
// formula. After Enter the flag is already down, so the later loss of focus stores nothing more.
void NumTextBox::commit() {
    if (editing_)
        setText(Text1->text());
}

void NumTextBox::display(const QString& s) {
    // QLineEdit emits textChanged, which is wired to Change, only when the text differs; an equal
    // text needs the signal raised by hand.
    if (Text1->text() == s)
        emit Change();
    else
        Text1->setText(s);
}

QFont NumTextBox::hostFont() const {
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

} // namespace kalnor
