// What a text that arrives whole becomes in the expression box: a paste by every way there is,
// and what an input method commits. The window runs on the offscreen platform with a recording
// desktop.
#include "calculator/form1.h"
#include "calculator/pastetext.h"
#include "calculator/resulttext.h"
#include "calculator/settingsplace.h"
#include "calculator/widgetfilters.h"
#include "cell/numtextbox.h"
#include "evaluator/evaluator.h"
#include "nearestdouble.h"
#include "platform/numbers/numbers.h"
#include "recordingwindowsystem.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>

using kalnor::Form1;
using kalnor::NormalisedExpression;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const QString kError = QStringLiteral("Error       ");
const QColor kBlue(0, 0, 255);

class PasteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ws.appPath = dir.path();
        form = std::make_unique<Form1>(
            ws, kalnor::SettingsPlace(dir.path(), dir.filePath(QStringLiteral("config")), false),
            [] {
                return kalnor::platform::DateTime{2026, 12, 20};
            });
        ASSERT_TRUE(form->Form_Load());
    }

    // The clipboard holds the text, for the window's paste and for the box's own.
    void clipboardHolds(const QString& text) {
        ws.clipboard = text;
        QGuiApplication::clipboard()->setText(text);
    }
    QString calculate() {
        QTest::keyClick(form->Text1, Qt::Key_Return);
        return form->Text2->text();
    }
    QColor resultColour() const { return form->Text2->palette().color(QPalette::Text); }
    // What the box holds, calculated: the cell's number, or nothing for the error.
    std::optional<double> calculatedValue() {
        if (calculate() == kError || form->NumTextBox1->FlgErr() == QLatin1String(kalnor::kFlagErr))
            return std::nullopt;
        return form->NumTextBox1->Value().toNumber();
    }
    void showActive() {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->Text1->setFocus();
    }
    // The box's own menu, opened from the keyboard as the menu key does.
    QMenu* openBoxMenu() {
        QContextMenuEvent open(QContextMenuEvent::Keyboard, QPoint(5, 5),
                               form->Text1->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(form->Text1, &open);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // Chooses the entry of the box's menu; false when it has none such or cannot be chosen.
    bool chooseInBoxMenu(const QString& entry) {
        QMenu* menu = openBoxMenu();
        if (menu == nullptr)
            return false;
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == entry && a->isEnabled())
                chosen = a;
        if (chosen != nullptr)
            chosen->trigger();
        menu->close();
        return chosen != nullptr;
    }

    QTemporaryDir dir;
    RecordingWindowSystem ws;
    std::unique_ptr<Form1> form;
};

// Pasted, then Enter: what the box then holds and what the result box shows, in the window-text
// colour for a result and in blue for the error.
TEST_F(PasteTest, APastedTextBecomesWhatTheKeysCouldHaveTypedOrIsRefused) {
    struct Row {
        const char* pasted;
        const char* normalised;
        const char* shown; // nullptr: the error
    };
    const Row rows[] = {
        // As seen before: each gave a wrong number as a result.
        {"1,234+5", "1234+5", "1239"},
        {"1,234,000", "1234000", "1234000"},
        {"5−2", "5-2", "3"}, // U+2212
        {"2×3", "2*3", "6"},
        {"１，２３４＋５", "1234+5", "1239"},
        {"３＋４", "3+4", "7"},
        {"abc", "abc", nullptr},
        // Full-width forms and signs.
        {"（１＋２）＊３＾２", "(1+2)*3^2", "27"},
        {"１．５－０．５", "1.5-0.5", "1"},
        {"８÷３２", "8/32", "0.25"},
        {"１２／４", "12/4", "3"},
        // Blanks, tabs and line ends around operators and parentheses and at the ends are dropped
        // as the key filter drops them.
        {" 1 + 2\t*\r\n3\n", "1+2*3", "7"},
        {"( 2 - 1 ) * 3\r\n", "(2-1)*3", "3"},
        // Between digits they join them only where they group one number's digits in threes.
        {"1 234 567.25", "1234567.25", "1234567.25"},
        {"1\u00a0234", "1234", "1234"},                // no-break space
        {"-12\u2009345+1", "-12345+1", "-12344"},      // thin space
        {"1\u202f234\u202f567", "1234567", "1234567"}, // narrow no-break space
        {"１ ２３４．５", "1234.5", "1234.5"},
        {"1 234\n", "1234", "1234"},
        {"(1 000 + 5) * 2", "(1000+5)*2", "2010"},
        // Anywhere else between digits they stay, so the paste is refused. As seen before: a
        // column, two cells of a row, and full-width numbers apart each gave one number.
        {"100\n200\n300", "100 200 300", nullptr},
        {"100\r\n200\r\n300\r\n", "100 200 300", nullptr},
        {"123\t456", "123 456", nullptr},
        {"１２３　４５６", "123　456", nullptr}, // U+3000
        {"１　２", "1　2", nullptr},
        {"1,980\n2,480", "1980 2480", nullptr},
        {"12 34", "12 34", nullptr},
        {"1 2345", "1 2345", nullptr},
        {"1 234 5", "1 234 5", nullptr},
        {"1  234", "1  234", nullptr},
        {"1 234\u00a0567", "1 234\u00a0567", nullptr}, // two kinds of blank
        {"1 234,567", "1 234567", nullptr},
        {"0.123 456", "0.123 456", nullptr},
        {"1 .5", "1 .5", nullptr},
        {"1. 5", "1. 5", nullptr},
        {"1 + 2 3", "1+2 3", nullptr},
        // Commas that group in threes go; any other comma stays and fails.
        {"1,234,567.25", "1234567.25", "1234567.25"},
        {"-1,234,567", "-1234567", "-1234567"},
        {"12,345+1,000*2", "12345+1000*2", "14345"},
        {"999,999", "999999", "999999"},
        {"1,23", "1,23", nullptr},
        {",5", ",5", nullptr},
        {"1,,234", "1,,234", nullptr},
        {"1,2345", "1,2345", nullptr},
        {"1,234,5", "1,234,5", nullptr},
        {"1234,567", "1234,567", nullptr},
        {"0.123,456", "0.123,456", nullptr},
        {"1,234.5,678", "1234.5,678", nullptr},
        {"1,", "1,", nullptr},
        // Results in exponent form are the same number said with "*" and "^".
        {"1E+20", "1E+20", "1E+20"},
        {"-2.5E-07", "-2.5E-07", "-2.5E-07"},
        {"2*1.5e3", "2*1.5e3", "3000"},
        {"１．５Ｅ－０７", "1.5E-07", "1.5E-07"},
        // Everything else the keys could not have typed is refused.
        {"&H10", "&H10", nullptr},
        {"2²", "2²", nullptr},
        {"SIN(1)", "SIN(1)", nullptr},
        {"1E", "1E", nullptr},
        {"1E5.5", "1E5.5", nullptr},
        {"E5", "E5", nullptr},
        {"", "", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pasted);
        const QString pasted = QString::fromUtf8(r.pasted);
        EXPECT_EQ(NormalisedExpression(pasted), QString::fromUtf8(r.normalised));
        form->Text1->setText(QStringLiteral("99"));
        clipboardHolds(pasted);
        form->CmdPaste->click();
        EXPECT_EQ(form->Text1->text(), QString::fromUtf8(r.normalised));
        const QString shown = r.shown != nullptr ? QString::fromUtf8(r.shown) : kError;
        EXPECT_EQ(calculate(), shown);
        EXPECT_EQ(resultColour(),
                  r.shown != nullptr ? form->palette().color(QPalette::Text) : kBlue);
    }
}

std::string described(std::optional<double> v) {
    if (!v)
        return "the error";
    char text[64];
    std::snprintf(text, sizeof text, "%a", *v);
    return text;
}

// A number in exponent form is read as the one number it writes, once and correctly rounded:
// against the double the compiler makes of the same literal (correctly rounded too), bit for bit,
// and the overflow error where it rounds above the largest double.
TEST_F(PasteTest, ANumberInExponentFormIsReadAsOneCorrectlyRoundedNumber) {
    const std::tuple<const char*, const char*, std::optional<double>> rows[] = {
        // pasted, then typed, and the value
        {"3E-1-0.3", "", 3E-1 - 0.3},
        {"7E-05", "-0.00007", 7E-05 - 0.00007},
        {"4.94065645841247E-324", "", 4.94065645841247E-324}, // 2^-1074, kalnor's text for it
        {"1.23456789012345E-310", "", 1.23456789012345E-310},
        {"2.2250738585072E-308", "", 2.2250738585072E-308},
        {"1.5e-7*3", "", 1.5e-7 * 3},
        {"2^1E+1", "", 1024},
        {"-1.79769313486231E+308", "", -1.79769313486231E+308},
        {"1.79769313486232E+308", "", std::nullopt}, // kalnor's text for the largest double
        {"1E+99999999999", "", std::nullopt},
        {"1E-99999999999", "", 0},
    };
    for (const auto& [pasted, typed, value] : rows) {
        SCOPED_TRACE(pasted);
        ws.clipboard = QString::fromUtf8(pasted);
        QTest::keyClick(form->Text1, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(form->Text1, QString::fromUtf8(typed));
        const std::optional<double> got = calculatedValue();
        EXPECT_EQ(got.has_value(), value.has_value()) << described(got);
        if (got && value) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(*value))
                << described(got) << " for " << described(value);
        }
    }
}

// What the result box shows for any double, pasted back, is the double nearest to the digits
// shown (the very double whenever 15 digits pin it down), so it is shown again the same; for
// subnormal numbers and next to the largest double too, where those digits round above it the
// overflow error.
TEST_F(PasteTest, WhatTheResultBoxShowsPastesBackToTheNearestDouble) {
    std::mt19937_64 random(31);
    int wrong = 0;
    for (int i = 0; i < 1000; ++i) {
        std::uint64_t bits = random();
        constexpr std::uint64_t kField = std::uint64_t{0x7ff} << 52;
        if (i % 3 == 0)
            bits &= ~kField; // subnormal
        else if (i % 3 == 1)
            bits = (bits & ~(~std::uint64_t{0} >> 1)) | (0x7fefffffffffffff - bits % 8);
        else if ((bits & kField) == kField)
            bits ^= std::uint64_t{1} << 62; // finite
        const double d = std::bit_cast<double>(bits);
        const QString shown = kalnor::ResultText(d, false);
        ws.clipboard = shown;
        QTest::keyClick(form->Text1, Qt::Key_V, Qt::ControlModifier);
        const std::optional<double> got = calculatedValue();
        const std::optional<double> nearest = kalnor::test::NearestDouble(shown.toStdString());
        const bool same = got.has_value() == nearest.has_value() &&
                          (!got || (std::bit_cast<std::uint64_t>(*got) ==
                                        std::bit_cast<std::uint64_t>(*nearest) &&
                                    kalnor::ResultText(*got, false) == shown));
        if (!same && ++wrong <= 5)
            ADD_FAILURE() << described(d) << " shown " << shown.toStdString() << " pasted back as "
                          << described(got) << ", nearest " << described(nearest);
    }
    EXPECT_EQ(wrong, 0);
}

// Whatever the result box shows, copied and pasted back, is the number it shows, grouped or not.
TEST_F(PasteTest, WhatTheCalculatorCopiesPastesBackToTheNumberShown) {
    const char* expressions[] = {
        "1234567*1000",         "1/3",  "-1234567.25", "10^20",      "-1/10^7",     "2^0.5*10^15",
        "123456789*1000000000", "1/81", "0.5",         "-2.0000001", "1/7*10^-200", "-10^300/3"};
    for (const bool grouped : {false, true}) {
        form->mnu25->setChecked(grouped);
        for (const char* e : expressions) {
            SCOPED_TRACE(std::string(e) + (grouped ? " grouped" : ""));
            form->Text1->setText(QString::fromUtf8(e));
            ASSERT_NE(calculate(), kError);
            QTest::keyClick(form->Text1, Qt::Key_C, Qt::ControlModifier);
            const QString copied = ws.clipboard;
            QTest::keyClick(form->Text1, Qt::Key_Escape);
            QTest::keyClick(form->Text1, Qt::Key_V, Qt::ControlModifier);
            calculate();
            const double meant = QString(copied).remove(QLatin1Char(',')).toDouble();
            EXPECT_EQ(kalnor::platform::NumberToText(form->NumTextBox1->Value().toNumber()),
                      kalnor::platform::NumberToText(meant))
                << "copied " << copied.toStdString() << ", pasted as "
                << form->Text1->text().toStdString();
        }
    }
}

// The grouped form is rounded to six decimals, so what it copies is not always the number
// calculated: a number below 0.0000005 in size is shown as "." and pastes back as 0, and 0 is
// shown as nothing and pastes back as the error.
TEST_F(PasteTest, TheGroupedFormPastesBackRoundedToSixDecimals) {
    const std::tuple<const char*, const char*, const char*> rows[] = {
        // calculated grouped, copied, pasted back and calculated plain (nullptr: the error)
        {"1/3", ".333333", "0.333333"},
        {"2/3", ".666667", "0.666667"},
        {"-1234567.8912345", "-1,234,567.891235", "-1234567.891235"},
        {"1+10^-7", "1.", "1"},
        {"10^-7", ".", "0"},
        {"-10^-7", ".", "0"},
        {"0", "", nullptr},
        {"1234567", "1,234,567", "1234567"},
    };
    for (const auto& [expression, copied, pastedBack] : rows) {
        SCOPED_TRACE(expression);
        form->mnu25->setChecked(true);
        form->Text1->setText(QString::fromUtf8(expression));
        EXPECT_EQ(calculate(), QString::fromUtf8(copied));
        QTest::keyClick(form->Text1, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(ws.clipboard, QString::fromUtf8(copied));
        form->mnu25->setChecked(false);
        QTest::keyClick(form->Text1, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(calculate(), pastedBack != nullptr ? QString::fromUtf8(pastedBack) : kError);
    }
}

// Ctrl+V, the paste button and Shift+Insert paste the same way: the whole text replaced by the
// normalised one.
TEST_F(PasteTest, EveryWayOfPastingNormalises) {
    showActive();
    clipboardHolds(QStringLiteral("１，０００＋２"));
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Ctrl+V", [&] { QTest::keyClick(form->Text1, Qt::Key_V, Qt::ControlModifier); }},
        {"button", [&] { form->CmdPaste->click(); }},
        {"Shift+Insert", [&] { QTest::keyClick(form->Text1, Qt::Key_Insert, Qt::ShiftModifier); }},
    };
    for (const auto& [way, paste] : ways) {
        SCOPED_TRACE(way);
        form->Text1->setText(QStringLiteral("99"));
        form->Text1->setCursorPosition(1);
        paste();
        EXPECT_EQ(form->Text1->text(), QStringLiteral("1000+2"));
        EXPECT_EQ(calculate(), QStringLiteral("1002"));
    }
}

// The box's own menu has a text box's entries, in Qt's words, and shows no key: in the box
// Ctrl+C copies the result, Ctrl+V replaces the whole expression, and the other chords type
// nothing.
TEST_F(PasteTest, TheBoxMenuListsATextBoxsEntriesAndNoKeyTheBoxLacks) {
    showActive();
    form->Text1->setText(QStringLiteral("12+34"));
    form->Text1->setSelection(3, 2);
    QMenu* menu = openBoxMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (const QAction* a : menu->actions()) {
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
    }
    menu->close();
    EXPECT_EQ(texts.join(u'|'),
              QStringLiteral("元に戻す(&U)|やり直す(&R)|-|切り取り(&T)|コピー(&C)|"
                             "貼り付け(&P)|削除|-|すべてを選択"));
    // What the chords Qt's own menu names do in the box: nothing to its text, and Ctrl+C copies
    // the result.
    ws.clipboard.clear();
    for (const Qt::Key key : {Qt::Key_Z, Qt::Key_Y, Qt::Key_X, Qt::Key_A, Qt::Key_C}) {
        form->Text1->setText(QStringLiteral("12+34"));
        QTest::keyClicks(form->Text1, QStringLiteral("5"));
        form->Text1->setSelection(3, 2);
        QTest::keyClick(form->Text1, key, Qt::ControlModifier);
        EXPECT_EQ(form->Text1->text(), QStringLiteral("12+345")) << key;
        EXPECT_EQ(form->Text1->selectedText(), QStringLiteral("34")) << key;
    }
    EXPECT_EQ(ws.clipboard, form->Text2->text());
}

// Each entry acts on the box's text as a text box's does; the clipboard is the window's, and the
// paste inserts the normalised text at the caret, in place of the selection.
TEST_F(PasteTest, TheBoxMenuEntriesActOnTheBoxsText) {
    showActive();
    struct Row {
        const char* entry;
        int selectionStart, selectionLength; // no selection: the caret at selectionStart
        const char* clipboard;
        const char* text;     // the box's text after the entry
        const char* selected; // then selected
        const char* copied;   // then on the clipboard
    };
    const Row rows[] = {
        {"切り取り(&T)", 3, 2, "", "12+", "", "34"},
        {"コピー(&C)", 0, 2, "", "12+34", "12", "12"},
        {"貼り付け(&P)", 2, 0, "×２", "12*2+34", "", "×２"},
        {"貼り付け(&P)", 3, 2, "１，０００", "12+1000", "", "１，０００"},
        {"貼り付け(&P)", 5, 0, "1 234", "12+341234", "", "1 234"},
        {"削除", 2, 3, "9", "12", "", "9"},
        {"すべてを選択", 1, 0, "9", "12+34", "12+34", "9"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.entry) + " at " + std::to_string(r.selectionStart));
        form->Text1->setText(QStringLiteral("12+34"));
        if (r.selectionLength > 0)
            form->Text1->setSelection(r.selectionStart, r.selectionLength);
        else
            form->Text1->setCursorPosition(r.selectionStart);
        clipboardHolds(QString::fromUtf8(r.clipboard));
        ASSERT_TRUE(chooseInBoxMenu(QString::fromUtf8(r.entry)));
        EXPECT_EQ(form->Text1->text(), QString::fromUtf8(r.text));
        EXPECT_EQ(form->Text1->selectedText(), QString::fromUtf8(r.selected));
        EXPECT_EQ(ws.clipboard, QString::fromUtf8(r.copied));
        EXPECT_EQ(QApplication::focusWidget(), form->Text1);
    }
    // A pasted text calculates as typed there.
    form->Text1->setText(QStringLiteral("2*"));
    clipboardHolds(QStringLiteral("（３＋４）"));
    ASSERT_TRUE(chooseInBoxMenu(QStringLiteral("貼り付け(&P)")));
    EXPECT_EQ(calculate(), QStringLiteral("14"));

    // Undo and redo take back and bring again the menu's edits, as the box's.
    form->Text1->setText(QStringLiteral("12+34"));
    form->Text1->setSelection(2, 3);
    ASSERT_TRUE(chooseInBoxMenu(QStringLiteral("削除")));
    ASSERT_TRUE(chooseInBoxMenu(QStringLiteral("元に戻す(&U)")));
    EXPECT_EQ(form->Text1->text(), QStringLiteral("12+34"));
    ASSERT_TRUE(chooseInBoxMenu(QStringLiteral("やり直す(&R)")));
    EXPECT_EQ(form->Text1->text(), QStringLiteral("12"));

    // An entry with nothing to act on cannot be chosen.
    form->Text1->setText(QStringLiteral("12"));
    clipboardHolds(QString());
    for (const char* entry :
         {"元に戻す(&U)", "やり直す(&R)", "切り取り(&T)", "コピー(&C)", "貼り付け(&P)", "削除"})
        EXPECT_FALSE(chooseInBoxMenu(QString::fromUtf8(entry))) << entry;
    form->Text1->selectAll();
    EXPECT_FALSE(chooseInBoxMenu(QStringLiteral("すべてを選択")));
}

// The middle button inserts the selection at the pointer, normalised, as a text box does. The
// offscreen platform has no selection (X11's primary one): there the test hands the filter the
// text the release would have read, and the end-to-end test clicks on a real X server.
TEST_F(PasteTest, TheMiddleButtonInsertsTheSelectionAtThePointer) {
    showActive();
    form->Text1->setText(QStringLiteral("1+2"));
    form->Text1->setSelection(0, 1); // the caret and a selection elsewhere
    // A point between "+" and "2".
    QPoint at(0, form->Text1->height() / 2);
    while (at.x() < form->Text1->width() && form->Text1->cursorPositionAt(at) != 2)
        at.rx() += 1;
    ASSERT_EQ(form->Text1->cursorPositionAt(at), 2);
    const QString selection = QStringLiteral("３×");
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection()) {
        clipboard->setText(selection, QClipboard::Selection);
        QTest::mouseClick(form->Text1, Qt::MiddleButton, {}, at);
    } else {
        auto* filter = form->Text1->findChild<kalnor::PasteWays*>();
        ASSERT_NE(filter, nullptr);
        filter->pasteSelectionAt(at, selection);
    }
    EXPECT_EQ(form->Text1->text(), QStringLiteral("1+3*2"));
    EXPECT_EQ(form->Text1->cursorPosition(), 4);
    EXPECT_EQ(calculate(), QStringLiteral("7"));
}

// An input method is told the box takes none; what one still commits is read as a paste, then
// filtered as keys: a number in exponent form comes as its plain decimal, the keys taking no "E".
TEST_F(PasteTest, InputMethodTextIsNormalisedThenFiltered) {
    showActive();
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(form->Text1, &query);
    EXPECT_FALSE(query.value(Qt::ImEnabled).toBool());

    const std::pair<const char*, const char*> commits[] = {{"１＋２", "1+2"},
                                                           {"１，０００", "1000"},
                                                           {"ａ２　", "2"},
                                                           {"1E5", "100000"},
                                                           {"2.5e-3", "0.0025"}};
    for (const auto& [committed, typed] : commits) {
        SCOPED_TRACE(committed);
        form->Text1->clear();
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(committed));
        QApplication::sendEvent(form->Text1, &commit);
        EXPECT_EQ(form->Text1->text(), QString::fromUtf8(typed));
    }
    form->Text1->clear();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("１＋２"));
    QApplication::sendEvent(form->Text1, &commit);
    EXPECT_EQ(calculate(), QStringLiteral("3"));
}

} // namespace
