// What the calculator does with what is typed: the key filter, pseudo-NumLock, the expression
// check, evaluation through the hidden cell, the result's format, history, clipboard, all clear.
#include "calculator/form1.h"

#include "calculator/expressioncheck.h"
#include "calculator/historymodel.h"
#include "calculator/pastetext.h"
#include "calculator/pseudonumlock.h"
#include "calculator/resulttext.h"

#include "cell/numtextbox.h"
#include "platform/desktop/accessible.h"
#include "platform/winapi/keyevents.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace kalnor {

namespace {

constexpr short kKeyC = 67, kKeyM = 77, kKeyV = 86;
constexpr short kKeyDown = 40, kKeyF4 = 115;

// Screen readers hear the outcome once; an evaluation fault is heard as the error text the tick
// is about to show.
void announceResult(QWidget* window, const NumTextBox& cell, const QString& shown) {
    platform::Announce(window,
                       (cell.FlgErr() == QLatin1String(kFlagErr) ? cell.ErrMsg() : shown).trimmed(),
                       platform::Notice::Result);
}

} // namespace

void Form1::setResultColour(const QColor& c) {
    QPalette p = Text2->palette();
    p.setColor(QPalette::Text, c);
    Text2->setPalette(p);
    errorDisplayMayBeStale();
}

void Form1::setResultText(const QString& text) {
    if (Text2->text() != text)
        Text2->setText(text);
}

void Form1::Text1_KeyDown(short& KeyCode, short& Shift) {
    // The history from the keyboard: its list opens on the newest entry, the arrows choose, Enter
    // takes the entry as a click does (Combo1_Click), Esc closes it.
    if ((KeyCode == kKeyDown && Shift == platform::kAlt) || (KeyCode == kKeyF4 && Shift == 0)) {
        if (Combo1->count() > 0)
            Combo1->setCurrentIndex(0);
        Combo1->showPopup();
        // Qt 6.8 leaves the list on the row of its last opening when the index is unchanged.
        if (Combo1->count() > 0)
            Combo1->view()->setCurrentIndex(
                Combo1->model()->index(0, Combo1->modelColumn(), Combo1->rootModelIndex()));
        platform::FocusCurrentItem(Combo1->view());
        return;
    }
    if (KeyCode == kKeyC && Shift == (platform::kCtrl | platform::kShift)) {
        CopyPlainResult();
        return;
    }
    if (Shift != platform::kCtrl)
        return;
    if (KeyCode == kKeyV)
        PasteExpression();
    else if (KeyCode == kKeyC)
        CopyResult();
    else if (KeyCode == kKeyM)
        ShowMenu();
}

void Form1::Text1_KeyPress(short& KeyAscii) {
    if (NumTextBox1->FlgErr() == QLatin1String(kFlagErr))
        NumTextBox1->setText(kEngineZero);
    NumTextBox1->setFlgErr(QString::fromLatin1(kFlagNonErr));
    setResultText(QString::fromStdString(NumTextBox1->Value().toText()));
    focusExpression();

    if (mnu24->isChecked()) {
        Label1->setText(QStringLiteral("Num Lock ON"));
        KeyAscii = PseudoNumLock(KeyAscii);
    }

    if (KeyAscii == platform::kEscape) {
        AllClear();
        KeyAscii = 0;
    } else if (KeyAscii == '=' || KeyAscii == platform::kEnter) {
        Calculate();
        KeyAscii = 0;
    } else if (KeyAscii == platform::kBackspace) {
    } else if (KeyFilterTakes(QChar(static_cast<char16_t>(KeyAscii)))) {
    } else {
        KeyAscii = 0;
    }
}

void Form1::focusExpression() {
    // The menu Ctrl+M opens has the keys, and for screen readers the focus, while the chord's
    // carriage return calculates: the box takes the focus back only once no pop-up shows.
    if (QApplication::activePopupWidget() == nullptr)
        Text1->setFocus();
}

void Form1::Text1_Change() {
    setResultColour(kPendingColour);
}

void Form1::Text2_GotFocus() {
    Text1->setFocus();
}

void Form1::Combo1_Click(int index) {
    Text1->setText(Combo1->itemText(index));
    Text1->setFocus();
}

void Form1::Command1_Click() {
    Calculate();
}
void Form1::Command2_Click() {
    AllClear();
}
void Form1::CmdCopy_Click() {
    CopyResult();
}
void Form1::CmdPaste_Click() {
    PasteExpression();
}

void Form1::Calculate() {
    const QString expression = Text1->text();
    history_->prepend(expression);
    setResultColour(kPendingColour);
    NumTextBox1->setFlgErr(QString::fromLatin1(kFlagNonErr));

    // A number in exponent form (pasted) is read as the plain decimal it writes.
    const QString formula = WithExponentsWrittenOut(expression);
    const Check check = CheckExpression(formula);
    if (check != Check::Passed) {
        if (check == Check::FailedFocusText1)
            focusExpression();
        setResultText(kErrorDisplay);
        NumTextBox1->setText(kEngineZero);
        announceResult(this, *NumTextBox1, Text2->text());
        return;
    }

    NumTextBox1->setText(QLatin1Char('=') + formula);
    setResultColour(palette().color(QPalette::Text));
    const double v = NumTextBox1->Value().toNumber();
    setResultText(ResultText(v, mnu25->isChecked()));
    focusExpression();
    announceResult(this, *NumTextBox1, Text2->text());
}

void Form1::AllClear() {
    Text1->setText(QString());
    setResultColour(palette().color(QPalette::Text));
    setResultText(QStringLiteral("0"));
    NumTextBox1->setText(kEngineZero);
    Text1->setFocus();
}

void Form1::CopyResult() {
    ws_.ClipboardSetText(Text2->text());
    Text1->setFocus();
}

void Form1::CopyPlainResult() {
    ws_.ClipboardSetText(PlainResultText(Text2->text(), NumTextBox1->Value().toNumber()));
    Text1->setFocus();
}

void Form1::PasteExpression() {
    pasteText(ws_.ClipboardGetText());
}

void Form1::pasteText(const QString& text) {
    Text1->setText(NormalisedExpression(text));
    // The caret goes to position 1000, which the box limits to the end of the text.
    Text1->setCursorPosition(std::min<int>(1000, static_cast<int>(Text1->text().size())));
    Text1->setFocus();
}

void Form1::insertText(const QString& text) {
    Text1->insert(NormalisedExpression(text));
    Text1->setFocus();
}

} // namespace kalnor
