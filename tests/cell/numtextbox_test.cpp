/*
 * Drives a NumTextBox in a real, active window with simulated mouse and key input, then checks
 * what its inner edit box shows, what the cell stores as Text and Value, and which signals it
 * raises. GoogleTest builds a new fixture for each test, so a test starts with its own host, a
 * focused cell and an empty log. Signals reach the log through direct connections, so the log
 * order is the order of emission. The recurring theme is that stored text and shown text differ:
 * "=1+1" is stored while "2" is shown, until editing brings the formula into the box.
 */
#include "cell/numtextbox.h"

#include "cell/propertybag.h"
#include "platform/desktop/fonts.h"
#include "platform/winapi/twips.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kalnor::CellValue;
using kalnor::MemoryPropertyBag;
using kalnor::NumTextBox;
using Log = std::vector<std::string>;

// QFont's constructor takes whole points only.
QFont sized(const QString& family, double points) {
    QFont f(family);
    f.setPointSizeF(points);
    return f;
}

// A host window with the cell and a second box to move the focus to. The host logs the cell's
// events and may change the character code in KeyPress.
class NumTextBoxTest : public ::testing::Test {
protected:
    // The order matters: the host gets its font before the cell exists, because a new cell takes
    // the host's font. The window must be active before setFocus, since Qt delivers focus changes
    // only within an active window, and the tests that leave the cell depend on them. Clearing the
    // log last drops whatever setup raised.
    NumTextBoxTest() {
        host.setFont(QFont(QStringLiteral("Serif"), 11));
        cell = new NumTextBox(QStringLiteral("NumTextBox1"), &host);
        other = new QLineEdit(&host);
        other->move(0, cell->height());
        listen(cell);
        host.show();
        host.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
        cell->setFocus();
        log.clear();
    }

    void listen(NumTextBox* c) {
        QObject::connect(c, &NumTextBox::Change, &host, [this] { log.push_back("Change"); });
        // The code arrives by reference and the slot runs inside the emit, so a change made by
        // onPress is visible to the cell when the signal returns. The log keeps the code as it was
        // before that change.
        QObject::connect(c, &NumTextBox::KeyPress, &host, [this](short& k) {
            log.push_back("KeyPress " + std::to_string(k));
            editingAtKeyPress = cell->Editing();
            if (onPress)
                onPress(k);
        });
        QObject::connect(c, &NumTextBox::KeyDown, &host, [this](short& code, short& shift) {
            log.push_back("KeyDown " + std::to_string(code) + " " + std::to_string(shift));
        });
        QObject::connect(c, &NumTextBox::KeyUp, &host, [this](short& code, short& shift) {
            log.push_back("KeyUp " + std::to_string(code) + " " + std::to_string(shift));
        });
        QObject::connect(c, &NumTextBox::PropertyChanged, &host, [this](const QString& name) {
            log.push_back("PropertyChanged " + name.toStdString());
        });
    }

    QString shown() const { return cell->Text1->text(); }
    void doubleClick() { QTest::mouseDClick(cell->Text1, Qt::LeftButton); }
    // End moves the caret behind the last character and removes any selection, so the keys append
    // instead of replacing. It also adds its own KeyDown and KeyUp to the log.
    void typeAtEnd(const QString& keys) {
        QTest::keyClick(cell->Text1, Qt::Key_End);
        QTest::keyClicks(cell->Text1, keys);
    }
    void enter() { QTest::keyClick(cell->Text1, Qt::Key_Return); }
    void leave() { other->setFocus(); }

    // The host is the Qt parent of both boxes and deletes them; the pointers below own nothing.
    QWidget host;
    NumTextBox* cell = nullptr;
    QLineEdit* other = nullptr;
    Log log;
    std::function<void(short&)> onPress;
    bool editingAtKeyPress = false;
};

struct ShownRow {
    const char* text;
    const char* shown;
    CellValue value;
};

// Only text starting with "=" is calculated here: "25" stays a Text value although it looks like a
// number. 1/1024 is a power of two, so its decimal form is exact and can be compared as a string.
TEST_F(NumTextBoxTest, SettingTextStoresItAndShowsItsValue) {
    const ShownRow rows[] = {
        {"=1+1", "2", CellValue::Number(2)},
        {"=1/1024", "0.0009765625", CellValue::Number(1.0 / 1024)},
        {"abc", "abc", CellValue::Text("abc")},
        {"25", "25", CellValue::Text("25")},
        {"=(2", "", CellValue::Undefined()}, // Undefined is shown as an empty box
    };
    for (const ShownRow& row : rows) {
        doubleClick(); // editing, so that setting Text has something to end
        cell->setText(QString::fromUtf8(row.text));
        EXPECT_EQ(cell->Text(), QString::fromUtf8(row.text));
        EXPECT_EQ(shown(), QString::fromUtf8(row.shown)) << row.text;
        EXPECT_EQ(cell->Value(), row.value) << row.text;
        EXPECT_FALSE(cell->Editing()) << row.text;
    }
}

// Both formulas give 2, so the box shows "2" before and after the second call. QLineEdit's
// textChanged stays silent when the text is equal, so Change has to come without relying on it.
TEST_F(NumTextBoxTest, SettingTextRaisesChangeThenAnnouncesTextEvenWhenTheViewStaysTheSame) {
    cell->setText("=1+1");
    cell->setText("=4-2");
    EXPECT_EQ(log, (Log{"Change", "PropertyChanged Text", "Change", "PropertyChanged Text"}));
}

TEST_F(NumTextBoxTest, DoubleClickShowsTheFormulaAndEnterShowsTheValueAgain) {
    cell->setText("=1+1");
    doubleClick();
    EXPECT_EQ(shown(), "=1+1");
    EXPECT_TRUE(cell->Editing());
    enter();
    EXPECT_EQ(shown(), "2");
    EXPECT_EQ(cell->Text(), "=1+1");
    EXPECT_FALSE(cell->Editing());
}

// A second double click must not load the stored formula again, or the typed "*3" would be lost.
// Multiplication binds first: 1+1*3 gives 4, not 6.
TEST_F(NumTextBoxTest, DoubleClickWhileEditingKeepsTheEditedText) {
    cell->setText("=1+1");
    doubleClick();
    typeAtEnd("*3");
    doubleClick();
    EXPECT_EQ(shown(), "=1+1*3");
    enter();
    EXPECT_EQ(shown(), "4");
}

// Typing starts from the shown value, not from the formula: "2" plus "5" becomes "25", and Enter
// replaces "=1+1" with that constant.
TEST_F(NumTextBoxTest, TypingAfterTheValueEditsItAndEnterStoresTheConstant) {
    cell->setText("=1+1");
    typeAtEnd("5");
    EXPECT_TRUE(cell->Editing());
    EXPECT_EQ(shown(), "25");
    enter();
    EXPECT_EQ(cell->Text(), "25");
    EXPECT_EQ(cell->Value(), CellValue::Text("25"));
    EXPECT_EQ(shown(), "25");
    EXPECT_FALSE(cell->Editing());
}

// The box goes from "12" to "12 " and, after two backspaces, to "1". Since editing never began,
// leaving commits nothing and does not refresh the view either, so the box keeps "1" over a stored
// "=10+2".
TEST_F(NumTextBoxTest, ControlCodesEditTheBoxWithoutEnteringEditing) {
    cell->setText("=10+2");
    typeAtEnd(" "); // the blank is not above 32 either
    QTest::keyClick(cell->Text1, Qt::Key_Backspace);
    QTest::keyClick(cell->Text1, Qt::Key_Backspace);
    EXPECT_EQ(shown(), "1");
    EXPECT_FALSE(cell->Editing());
    leave();
    EXPECT_EQ(cell->Text(), "=10+2");
    EXPECT_EQ(shown(), "1");
}

TEST_F(NumTextBoxTest, LeavingWhileEditingStoresTheText) {
    cell->setText("=1+1");
    doubleClick();
    typeAtEnd("0");
    // Losing the window's activation is not leaving the control.
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(cell->Text1, &deactivated);
    EXPECT_EQ(cell->Text(), "=1+1");
    // A real focus change commits: "=1+1" with "0" appended is "=1+10", shown as 11.
    leave();
    EXPECT_EQ(cell->Text(), "=1+10");
    EXPECT_EQ(shown(), "11");
    EXPECT_FALSE(cell->Editing());
}

TEST_F(NumTextBoxTest, EventsComeInOrderAndKeyPressPrecedesTheCellsOwnHandling) {
    cell->setText("=1+1");
    log.clear();
    typeAtEnd("5");
    // Check this before Enter, whose own KeyPress overwrites the flag, by then with editing on.
    EXPECT_FALSE(editingAtKeyPress);
    enter();
    // End has no KeyPress because it yields no character. Typing 5 raises Change alone, as Text is
    // still the old formula; PropertyChanged follows only when Enter stores the new one.
    EXPECT_EQ(log, (Log{"KeyDown 35 0", "KeyUp 35 0",                          // End
                        "KeyDown 53 0", "KeyPress 53", "Change", "KeyUp 53 0", // 5
                        "KeyDown 13 0", "KeyPress 13", "Change", "PropertyChanged Text",
                        "KeyUp 13 0"})); // Enter
}

// One key press with a host handler that may rewrite its code, and the state expected afterwards.
struct HostRow {
    const char* name;
    std::function<void(short&)> host;
    Qt::Key key;
    QString shown;
    bool editing;
    QString text;
};

// A replaced code acts as if that key had been typed, and zero swallows the key. So 'a' turned
// into 'b' gives "2b" and starts editing, while 'x' turned into 13 commits and shows 2.
TEST_F(NumTextBoxTest, TheCellContinuesWithTheCodeTheHostLeaves) {
    const HostRow rows[] = {
        {"a changed to b", [](short& k) { k = k == 'a' ? 'b' : k; }, Qt::Key_A, "2b", true, "=1+1"},
        {"a cleared", [](short& k) { k = k == 'a' ? 0 : k; }, Qt::Key_A, "2", false, "=1+1"},
        {"Enter cleared: no commit", [](short& k) { k = k == 13 ? 0 : k; }, Qt::Key_Return, "=1+1",
         true, "=1+1"},
        {"x changed to Enter: commit", [](short& k) { k = k == 'x' ? 13 : k; }, Qt::Key_X, "2",
         false, "=1+1"},
    };
    for (const HostRow& row : rows) {
        onPress = nullptr;
        // Also ends the editing that an earlier row left open, so each row starts from a shown
        // "2".
        cell->setText("=1+1");
        if (row.key == Qt::Key_A)
            QTest::keyClick(cell->Text1, Qt::Key_End);
        else
            doubleClick();
        onPress = row.host;
        QTest::keyClick(cell->Text1, row.key);
        EXPECT_EQ(shown(), row.shown) << row.name;
        EXPECT_EQ(cell->Editing(), row.editing) << row.name;
        EXPECT_EQ(cell->Text(), row.text) << row.name;
    }
}

// Multiplying back to twips keeps the check independent of screen resolution; at 15 twips per
// pixel the cell would be 320 by 240 pixels.
TEST_F(NumTextBoxTest, ANewControlIs4800By3600TwipsAndText1FillsItWhenResized) {
    EXPECT_EQ(cell->width() * kalnor::platform::TwipsPerPixelX(cell), 4800);
    EXPECT_EQ(cell->height() * kalnor::platform::TwipsPerPixelY(cell), 3600);
    EXPECT_EQ(cell->Text1->geometry(), cell->rect());
    cell->resize(173, 29);
    EXPECT_EQ(cell->Text1->geometry(), QRect(0, 0, 173, 29));
}

TEST_F(NumTextBoxTest, ANewControlTakesTheInstanceNameAndTheHostsFont) {
    EXPECT_EQ(cell->Text(), "NumTextBox1");
    EXPECT_EQ(shown(), "NumTextBox1");
    EXPECT_EQ(cell->Font(), host.font());
}

// An empty bag yields the defaults, the instance name and the host's font. The log shows that both
// go through the setters, Text first, and that a new font raises no Change.
TEST_F(NumTextBoxTest, RestoringReadsTextAndFontThroughTheirWritePathsWithDefaults) {
    cell->setText("=7");
    cell->setFont(QFont(QStringLiteral("Monospace"), 20));
    log.clear();
    cell->ReadProperties(MemoryPropertyBag());
    EXPECT_EQ(cell->Text(), "NumTextBox1");
    EXPECT_EQ(cell->Font(), host.font());
    EXPECT_EQ(log, (Log{"Change", "PropertyChanged Text", "PropertyChanged Font"}));

    const QFont mincho = sized(kalnor::platform::kPMincho, 14.25);
    cell->ReadProperties(MemoryPropertyBag({{"Text", "=1/1024"}, {"Font", mincho}}));
    EXPECT_EQ(shown(), "0.0009765625");
    EXPECT_EQ(cell->Font().family(), kalnor::platform::kPMincho);
    EXPECT_DOUBLE_EQ(cell->Font().pointSizeF(), 14.25);

    // A bag kept as text hands the font back in its text form.
    cell->ReadProperties(MemoryPropertyBag({{"Font", mincho.toString()}}));
    EXPECT_EQ(cell->Font(), mincho);
}

TEST_F(NumTextBoxTest, SavedPropertiesRestoreTheSameCell) {
    MemoryPropertyBag untouched;
    cell->WriteProperties(untouched);
    EXPECT_TRUE(untouched.values().isEmpty()); // both at their defaults

    const QFont font = sized(kalnor::platform::kPMincho, 14.25);
    cell->setText("=2*3");
    cell->setFont(font);
    MemoryPropertyBag bag;
    cell->WriteProperties(bag);

    // The different instance name matters: had Text not been read from the bag, it would be
    // "NumTextBox2".
    auto* restored = new NumTextBox(QStringLiteral("NumTextBox2"), &host);
    restored->ReadProperties(bag);
    EXPECT_EQ(restored->Text(), "=2*3");
    EXPECT_EQ(restored->Text1->text(), "6");
    EXPECT_EQ(restored->Font(), font);
}

// Division by zero must not throw out of setText; it shows up in FlgErr and ErrMsg, whose trailing
// blanks are part of the expected value. Once the host resets both, reading them does not bring
// the fault back.
TEST_F(NumTextBoxTest, FaultsArriveOnlyThroughTheFlags) {
    cell->setFlgErr("non_err");
    cell->setText("=1/0");
    EXPECT_EQ(cell->FlgErr(), "err");
    EXPECT_EQ(cell->ErrMsg(), "Error       ");
    cell->setFlgErr("non_err");
    cell->setErrMsg("");
    EXPECT_EQ(cell->FlgErr(), "non_err");
    EXPECT_EQ(cell->ErrMsg(), "");
}

} // namespace
