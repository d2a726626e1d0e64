/*
 * Sends simulated key and input-method events to a line edit watched by a KeyEvents object and
 * checks which signals come out and what text the edit ends up with. The fixture's slots write
 * each KeyDown, KeyPress and KeyUp to one shared log and then call an optional hook, which may
 * change the values through their references. Most checks compare the log, the box's text or both,
 * so order counts as much as content. The hooks and the log last for a whole test, so the loops
 * that need a fresh start set or clear them for each row.
 */
#include "platform/winapi/keyevents.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A window with one box under the key stand-in, and a host that logs every event and may change
// the character code.
class KeyEventsTest : public ::testing::Test {
protected:
    // Both edits are children of the window, which deletes them. Only the first is watched; the
    // second is there to take the focus away from it.
    KeyEventsTest() {
        window.resize(240, 80);
        box = new QLineEdit(&window);
        other = new QLineEdit(&window);
        other->move(0, 40);
        keys = new kalnor::platform::KeyEvents(box);
        // The parameters are references, so what a hook assigns is seen by the code that raised
        // the signal. That works because the slot runs directly, inside the emit.
        QObject::connect(keys, &kalnor::platform::KeyEvents::KeyDown, &window,
                         [this](short& c, short& s) {
                             // Logged before the hook runs, so the log holds the value the handler
                             // was given, not the one it left.
                             log.push_back("down " + std::to_string(c) + " " + std::to_string(s));
                             if (onDown)
                                 onDown(c, s);
                         });
        QObject::connect(keys, &kalnor::platform::KeyEvents::KeyPress, &window, [this](short& k) {
            log.push_back("press " + std::to_string(k));
            if (onPress)
                onPress(k);
        });
        QObject::connect(keys, &kalnor::platform::KeyEvents::KeyUp, &window,
                         [this](short& c, short& s) {
                             log.push_back("up " + std::to_string(c) + " " + std::to_string(s));
                         });
        window.show();
        window.activateWindow();
        // The box gets keyboard focus only in an active window, so activation is awaited before
        // setFocus. GoogleTest does not allow ASSERT in a constructor, hence EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus();
    }

    // One key as the window system delivers it: shortcut override, then press; then release.
    void press(Qt::Key key, Qt::KeyboardModifiers mods, const QString& text, bool repeat = false) {
        QTest::simulateEvent(box, true, key, mods, text, repeat);
    }
    // With repeat set, the release carries Qt's auto-repeat flag, as it does while a key is held;
    // the last, real release leaves it off.
    void release(Qt::Key key, Qt::KeyboardModifiers mods, const QString& text,
                 bool repeat = false) {
        QTest::simulateEvent(box, false, key, mods, text, repeat);
    }
    void stroke(Qt::Key key, Qt::KeyboardModifiers mods, const QString& text) {
        press(key, mods, text);
        release(key, mods, text);
    }

    QWidget window;
    QLineEdit* box = nullptr;
    QLineEdit* other = nullptr;
    kalnor::platform::KeyEvents* keys = nullptr;
    // Entries read "down CODE STATE", "press CHARACTER" and "up CODE STATE". STATE adds 1 for
    // Shift, 2 for Ctrl and 4 for Alt, so Ctrl+Shift gives 3.
    Log log;
    // Empty unless a test sets it. The slots test for that first, because calling an empty
    // std::function throws.
    std::function<void(short&, short&)> onDown;
    std::function<void(short&)> onPress;
};

struct CodeRow {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QString text;
    // The whole log of one press and release, so an extra or missing signal fails the row as
    // surely as a wrong number.
    Log expected;
};

// The key code names the key and the character code what it types: pad 7 gives code 103 but
// character 55, the same character as the 7 in the top row would give. Ctrl+Shift+z gives code 90,
// state 1 + 2 = 3 and character 26, z being the 26th letter. The event's text alone does not
// decide whether there is a press: Ctrl+Backspace has none yet presses 127, while Delete carries
// one and presses nothing.
TEST_F(KeyEventsTest, KeysGiveWindowsKeyCodesShiftStateAndCharacterCodes) {
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
    const QString kana = QStringLiteral("あ");
    const QString wide = QStringLiteral("＋");
    // Character codes are 16-bit signed. The kana is U+3042, which is 12354; the full-width plus
    // is U+FF0B, 65291, which wraps to 65291 - 65536 = -245. The empty list for Tab means that no
    // signal at all is raised.
    const CodeRow rows[] = {
        {"a", Qt::Key_A, none, "a", {"down 65 0", "press 97", "up 65 0"}},
        {"Shift+a", Qt::Key_A, shift, "A", {"down 65 1", "press 65", "up 65 1"}},
        {"z", Qt::Key_Z, none, "z", {"down 90 0", "press 122", "up 90 0"}},
        {"0", Qt::Key_0, none, "0", {"down 48 0", "press 48", "up 48 0"}},
        {"9", Qt::Key_9, none, "9", {"down 57 0", "press 57", "up 57 0"}},
        {"pad 7", Qt::Key_7, pad, "7", {"down 103 0", "press 55", "up 103 0"}},
        {"pad +", Qt::Key_Plus, pad, "+", {"down 107 0", "press 43", "up 107 0"}},
        {"Shift+=", Qt::Key_Plus, shift, "+", {"down 187 1", "press 43", "up 187 1"}},
        {"Shift+6", Qt::Key_AsciiCircum, shift, "^", {"down 54 1", "press 94", "up 54 1"}},
        {"/", Qt::Key_Slash, none, "/", {"down 191 0", "press 47", "up 191 0"}},
        {"space", Qt::Key_Space, none, " ", {"down 32 0", "press 32", "up 32 0"}},
        {"Enter", Qt::Key_Return, none, "\r", {"down 13 0", "press 13", "up 13 0"}},
        {"pad Enter", Qt::Key_Enter, pad, "\r", {"down 13 0", "press 13", "up 13 0"}},
        {"Ctrl+Enter", Qt::Key_Return, ctrl, "\n", {"down 13 2", "press 10", "up 13 2"}},
        {"Escape", Qt::Key_Escape, none, "\x1b", {"down 27 0", "press 27", "up 27 0"}},
        {"Backspace", Qt::Key_Backspace, none, "\b", {"down 8 0", "press 8", "up 8 0"}},
        {"Ctrl+Backspace", Qt::Key_Backspace, ctrl, "", {"down 8 2", "press 127", "up 8 2"}},
        {"Ctrl+a", Qt::Key_A, ctrl, "\x01", {"down 65 2", "press 1", "up 65 2"}},
        {"Ctrl+v", Qt::Key_V, ctrl, "\x16", {"down 86 2", "press 22", "up 86 2"}},
        {"Ctrl+Shift+z", Qt::Key_Z, ctrl | shift, "\x1a", {"down 90 3", "press 26", "up 90 3"}},
        {"Ctrl+1", Qt::Key_1, ctrl, "1", {"down 49 2", "up 49 2"}},
        {"Alt+x", Qt::Key_X, alt, "x", {"down 88 4", "up 88 4"}},
        {"Left", Qt::Key_Left, none, "", {"down 37 0", "up 37 0"}},
        {"Delete", Qt::Key_Delete, none, "\x7f", {"down 46 0", "up 46 0"}},
        {"Home", Qt::Key_Home, none, "", {"down 36 0", "up 36 0"}},
        {"End", Qt::Key_End, none, "", {"down 35 0", "up 35 0"}},
        {"F1", Qt::Key_F1, none, "", {"down 112 0", "up 112 0"}},
        // A modifier key counts itself going down, no longer coming up.
        {"Shift", Qt::Key_Shift, shift, "", {"down 16 1", "up 16 0"}},
        {"Ctrl", Qt::Key_Control, ctrl, "", {"down 17 2", "up 17 0"}},
        {"Alt", Qt::Key_Alt, alt, "", {"down 18 4", "up 18 0"}},
        // Characters without a key code of their own; units from 0x8000 are negative.
        {"kana", Qt::Key_unknown, none, kana, {"down 0 0", "press 12354", "up 0 0"}},
        {"full-width +", Qt::Key_unknown, none, wide, {"down 0 0", "press -245", "up 0 0"}},
        {"Tab", Qt::Key_Tab, none, "\t", {}},
    };
    for (const CodeRow& row : rows) {
        // A key such as Tab may move the focus to the other edit, so each row begins by taking it
        // back.
        box->setFocus();
        log.clear();
        stroke(row.key, row.mods, row.text);
        EXPECT_EQ(log, row.expected) << row.name;
    }
}

struct TypingRow {
    const char* name;
    QString start;
    // A null host becomes an empty function, which leaves the characters as they were typed.
    std::function<void(short&)> host;
    QString typed;
    QString expected;
};

// What the handler leaves is acted on, not merely inserted: 8 deletes the last character, so "12"
// becomes "1", and 1 selects everything, so the 3 that follows replaces "12". In the "cleared" row
// a and b become 0 and vanish, so "1" plus "a1b1" gives "111". The wide digit U+FF11 is negative
// in a short and still has to arrive as that character.
TEST_F(KeyEventsTest, TheBoxTypesTheCharacterTheHandlerLeaves) {
    const TypingRow rows[] = {
        {"left alone", "", nullptr, "1+2", "1+2"},
        {"changed", "", [](short& k) { k = k == 'a' ? 'b' : k; }, "abca", "bbcb"},
        {"cleared", "1", [](short& k) { k = k == '1' ? k : 0; }, "a1b1", "111"},
        {"to a wide character", "", [](short& k) { k = static_cast<short>(0xFF11); }, "1",
         QStringLiteral("１")},
        {"to backspace", "12", [](short& k) { k = 8; }, "x", "1"},
        {"to a Ctrl+letter (select all, then type)", "12", [](short& k) { k = k == 'x' ? 1 : k; },
         "x3", "3"},
    };
    for (const TypingRow& row : rows) {
        // setText leaves the cursor at the end, so the typed characters are added after the
        // starting text.
        box->setText(row.start);
        // Assigned for every row, the null one included, so no row runs with the hook of the row
        // before.
        onPress = row.host;
        QTest::keyClicks(box, row.typed);
        EXPECT_EQ(box->text(), row.expected) << row.name;
    }
}

TEST_F(KeyEventsTest, OneKeyRaisesDownPressChangeUpInThisOrder) {
    // The box's own change goes into the same log, which shows that the text changes after the
    // handler has had the character and before the key comes up.
    QObject::connect(box, &QLineEdit::textChanged, &window,
                     [this](const QString& t) { log.push_back("change " + t.toStdString()); });
    QTest::keyClick(box, '5');
    EXPECT_EQ(log, (Log{"down 53 0", "press 53", "change 5", "up 53 0"}));
}

// U+1D7D8 takes two UTF-16 units, 0xD835 and 0xDFD8. The handler is given just the first, and its
// answer holds for the pair: left alone, both units are typed.
TEST_F(KeyEventsTest, ACharacterBeyondSixteenBitsPassesAsItsFirstUnit) {
    const QString wide = QString::fromUtf8("\xF0\x9D\x9F\x98"); // U+1D7D8
    stroke(Qt::Key_unknown, Qt::NoModifier, wide);
    EXPECT_EQ(box->text(), wide);
    // Entry 0 is the key going down, so the press is entry 1.
    EXPECT_EQ(log[1], "press " + std::to_string(static_cast<short>(0xD835)));

    box->clear();
    // Clearing the one unit the handler sees must drop both; half a pair left in the box would be
    // broken text.
    onPress = [](short& k) { k = 0; };
    stroke(Qt::Key_unknown, Qt::NoModifier, wide);
    EXPECT_EQ(box->text(), "");
}

TEST_F(KeyEventsTest, EnterReachesTheBoxOnlyIfTheHandlerLeavesIt) {
    QSignalSpy returns(box, &QLineEdit::returnPressed);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(returns.count(), 1);
    // Turns Enter's character, 13, into 0. The count below then stays at 1, because the box never
    // sees the second Enter.
    onPress = [](short& k) { k = k == 13 ? 0 : k; };
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(returns.count(), 1);
}

// From "abc", Home and Delete leave "bc"; Right steps past the b and Delete takes the c, leaving
// "b". The hook would clear any character, so the result also shows that these keys never went
// through it.
TEST_F(KeyEventsTest, KeysWithoutACharacterReachTheBoxWhateverTheHandlerDoes) {
    onPress = [](short& k) { k = 0; };
    box->setText("abc");
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_Right);
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), "b");
    // Codes are logged before the hook changes them, so "press 0" could only come from a key
    // without a character raising a press.
    EXPECT_EQ(std::count(log.begin(), log.end(), "press 0"), 0);
}

TEST_F(KeyEventsTest, NoChordSlipsTextIntoTheBoxAroundTheHandler) {
    // The box itself would insert the text of Ctrl with a number-pad key.
    stroke(Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, "1");
    stroke(Qt::Key_X, Qt::AltModifier, "x");
    stroke(Qt::Key_2, Qt::ControlModifier, "2");
    EXPECT_EQ(box->text(), "");
    // The log has no press, so the handler had no chance to refuse the text, and the box must
    // therefore stay empty by itself. Code 97 is the number pad's 1; code 50 is the 2 of the top
    // row.
    EXPECT_EQ(log, (Log{"down 97 2", "up 97 2", "down 88 4", "up 88 4", "down 50 2", "up 50 2"}));
}

// Each repeat is fed in as a release and a press, both flagged as auto-repeat. One real press and
// two repeats type "aaa", and the two flagged releases must raise no KeyUp.
TEST_F(KeyEventsTest, HeldKeysRepeatDownAndPressButComeUpOnce) {
    press(Qt::Key_A, Qt::NoModifier, "a");
    for (int i = 0; i < 2; ++i) {
        release(Qt::Key_A, Qt::NoModifier, "a", true);
        press(Qt::Key_A, Qt::NoModifier, "a", true);
    }
    release(Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(box->text(), "aaa");
    EXPECT_EQ(log, (Log{"down 65 0", "press 97", "down 65 0", "press 97", "down 65 0", "press 97",
                        "up 65 0"}));
}

// The calculator pastes with its own routine on Ctrl+V and clears the character; the box must
// not paste as well, and the window's own Ctrl+V shortcut must not take the key.
TEST_F(KeyEventsTest, CtrlVPastesOnlyIfTheHandlerLeavesItsCharacter) {
    QAction windowPaste(&window);
    windowPaste.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    window.addAction(&windowPaste);
    QSignalSpy windowPastes(&windowPaste, &QAction::triggered);
    QApplication::clipboard()->setText("9");

    // No hook is set yet, so character 22 stays as it is and the box pastes the "9" behind the
    // "1".
    box->setText("1");
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "19");

    int ownPastes = 0;
    onDown = [&](short& c, short& s) {
        if (c == 'V' && s == 2) {
            ++ownPastes;
            box->setText("7*8");
        }
    };
    // V is the 22nd letter, so Ctrl+V arrives as 22. Clearing it here is what keeps the box from
    // pasting after KeyDown has set the text.
    onPress = [](short& k) { k = k == 22 ? 0 : k; };
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // A second paste by the box would add the clipboard's "9" and give "7*89".
    EXPECT_EQ(box->text(), "7*8");
    EXPECT_EQ(ownPastes, 1);
    // Covers both strokes: the window's action stays quiet whether or not the handler keeps the
    // character.
    EXPECT_EQ(windowPastes.count(), 0);
}

// A key that types a character belongs to the handler; Alt chords and keys without a character
// are left to the window's shortcuts.
TEST_F(KeyEventsTest, TheWindowsShortcutsGetOnlyKeysThatTypeNothing) {
    struct Shortcut {
        QKeySequence keys;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int expectedTriggers;
    };
    const Shortcut shortcuts[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_M), Qt::Key_M, Qt::ControlModifier, 0},
        {QKeySequence(Qt::Key_1), Qt::Key_1, Qt::NoModifier, 0},
        {QKeySequence(Qt::ALT | Qt::Key_X), Qt::Key_X, Qt::AltModifier, 1},
        {QKeySequence(Qt::Key_F5), Qt::Key_F5, Qt::NoModifier, 1},
    };
    for (const Shortcut& s : shortcuts) {
        // Lives for one pass of the loop; its destructor takes it off the window, so a shortcut
        // cannot fire during a later row.
        QAction action(&window);
        action.setShortcut(s.keys);
        window.addAction(&action);
        QSignalSpy triggers(&action, &QAction::triggered);
        log.clear();
        QTest::keyClick(box, s.key, s.mods);
        EXPECT_EQ(triggers.count(), s.expectedTriggers) << s.keys.toString().toStdString();
        const bool pressed = std::any_of(
            log.begin(), log.end(), [](const std::string& e) { return e.starts_with("press"); });
        // Each key goes exactly one way: it raises a press or it triggers the shortcut, never both
        // and never neither.
        EXPECT_EQ(pressed, s.expectedTriggers == 0) << s.keys.toString().toStdString();
    }
    // The text builds up over all four rows. Just the plain 1 types something; Ctrl+M raises a
    // press but inserts nothing.
    EXPECT_EQ(box->text(), "1");
}

TEST_F(KeyEventsTest, InputMethodTextPassesTheHandlerCharacterByCharacter) {
    EXPECT_FALSE(box->testAttribute(Qt::WA_InputMethodEnabled));
    // QLineEdit turns the input method on again when it becomes editable.
    box->setReadOnly(true);
    box->setReadOnly(false);
    // Moves the focus away and back before the attribute is checked again, so the check covers a
    // box that was made editable and then entered.
    other->setFocus();
    box->setFocus();
    EXPECT_FALSE(box->testAttribute(Qt::WA_InputMethodEnabled));

    onPress = [](short& k) { k = (k >= 32 && k < 127) ? k : 0; }; // ASCII only
    // Text still being composed, with nothing committed. It must not show in the box, and the
    // exact log further down proves that it raised no press either.
    QInputMethodEvent composing(QStringLiteral("か"), {});
    QApplication::sendEvent(box, &composing);
    EXPECT_EQ(box->displayText(), "");

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("１+2あ"));
    QApplication::sendEvent(box, &commit);
    EXPECT_EQ(box->text(), "+2");
    // A commit has no key behind it, so there are presses without down or up. All four characters
    // reach the handler; the ASCII filter clears the first and the last, which leaves "+2".
    EXPECT_EQ(log, (Log{"press " + std::to_string(static_cast<short>(0xFF11)), "press 43",
                        "press 50", "press 12354"}));

    // The host may rewrite a commit before its characters are pressed.
    QObject::connect(keys, &kalnor::platform::KeyEvents::Commit, &window, [](QString& text) {
        text.replace(QStringLiteral("１"), QStringLiteral("1"));
    });
    // The same commit again, with the wide 1 now rewritten to a plain one before the handler sees
    // it. It passes the filter, while the kana is still cleared, so the box holds "1+2".
    box->clear();
    QApplication::sendEvent(box, &commit);
    EXPECT_EQ(box->text(), "1+2");
}

// A line edit tells an input method it takes one whenever it is editable; the box says it takes
// none, so the input method hands the keys on, and answers the other questions as the box would.
TEST_F(KeyEventsTest, TheBoxTellsInputMethodsItTakesNone) {
    // An ordinary line edit as the yardstick: both get the same query and must differ in ImEnabled
    // alone.
    QLineEdit plain(&window);
    box->setText(QStringLiteral("12"));
    plain.setText(QStringLiteral("12"));
    for (QLineEdit* edit : {&plain, box}) {
        QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImSurroundingText | Qt::ImHints);
        QApplication::sendEvent(edit, &query);
        EXPECT_EQ(query.value(Qt::ImEnabled).toBool(), edit == &plain);
        EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), QStringLiteral("12"));
    }
}

} // namespace
