// The calculator window on the offscreen platform, with a recording desktop: layout and resize
// rules, the menu, the options, hints, the status date, what typing does, start-up and the ways
// the window hides or ends.
#include "calculator/form1.h"
#include "calculator/resulttext.h"
#include "calculator/settingsplace.h"
#include "calculator/settingssaver.h"
#include "cell/numtextbox.h"
#include "datecalc/hizukeform.h"
#include "evaluator/evaluator.h"
#include "platform/desktop/caretrest.h"
#include "platform/desktop/fonts.h"
#include "platform/desktop/helpwindow.h"
#include "platform/os/datewatch.h"
#include "recordingwindowsystem.h"

#include "accessibleevents.h"
#include "textqueries.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <unistd.h>

using kalnor::Form1;

// GoogleTest finds PrintTo through argument-dependent lookup, so the overload has to live in the
// namespace of QString, which these macros open when Qt is built with one. Without it a failed
// comparison would not print the string as readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The colour expected in the result box for an error text, and for a result whose expression has
// been edited since. It is compared with the palette's Text role.
const QColor kBlue(0, 0, 255);

// The window's parts its tests look at besides its public members: its own children.
template <typename T> T* partOf(const Form1& f) {
    return f.findChild<T*>(QString(), Qt::FindDirectChildrenOnly);
}
QPointer<kalnor::HizukeForm> hizuke(const Form1& f) {
    return partOf<kalnor::HizukeForm>(f);
}

class Form1Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ws.appPath = dir.path();
    }

    // A window as the program creates it, its settings' place decided as the program's start
    // does; started runs the start-up sequence.
    Form1& make(bool started = true,
                std::chrono::milliseconds caretRest = kalnor::platform::kCaretRestAfter) {
        form = std::make_unique<Form1>(
            ws, kalnor::SettingsPlace::OfCopyIn(ws.appPath, dir.filePath(QStringLiteral("config"))),
            [this] { return today; }, nullptr, caretRest);
        if (started) {
            EXPECT_TRUE(form->Form_Load());
        }
        return *form;
    }

    // Opening for writing alone truncates, so the content replaces the whole file. Call it before
    // make(), because the window takes its settings at start-up.
    void writeIni(const QByteArray& content) {
        QFile f(dir.filePath(QStringLiteral("kalnor.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // A file that is absent or cannot be opened reads as empty, so a contains() check simply
    // fails. Use iniExists() to tell a missing file from an empty one.
    QByteArray readIni() {
        QFile f(dir.filePath(QStringLiteral("kalnor.ini")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool iniExists() { return QFile::exists(dir.filePath(QStringLiteral("kalnor.ini"))); }

    // Types the text into the expression box key by key, then Enter.
    QString enter(const QString& typed) {
        form->Text1->clear();
        QTest::keyClicks(form->Text1, typed);
        QTest::keyClick(form->Text1, Qt::Key_Return);
        return form->Text2->text();
    }
    // Shown and active, so that the focus can be observed.
    void activate() {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // The date dialog opened by its button, active, its first picker with the keyboard; null when
    // it did not come so.
    QPointer<kalnor::HizukeForm> openDateDialog() {
        QTest::mouseClick(form->Command3, Qt::LeftButton);
        QPointer<kalnor::HizukeForm> dialog = hizuke(*form);
        if (!dialog || !QTest::qWaitForWindowActive(dialog) || !QTest::qWaitFor([&] {
                return dialog->picDate->isAncestorOf(QApplication::focusWidget());
            }))
            return nullptr;
        return dialog;
    }
    QColor resultColour() const { return form->Text2->palette().color(QPalette::Text); }
    QColor windowText() const { return form->palette().color(QPalette::Text); }

    QTemporaryDir dir;
    RecordingWindowSystem ws;
    kalnor::platform::DateTime today{2026, 12, 20, 9, 30, 0}; // a Sunday
    std::unique_ptr<Form1> form;
};

// Expected pixels at 15 twips per pixel, the ratio at 96 dpi: px(1305) is exactly 87, and px(440)
// is 29.33, so 29. It does not call the program's own conversion, so a change there shows up as a
// difference.
int px(int twips) {
    return static_cast<int>(std::lround(twips / 15.0));
}

// --- Layout, resize rules ------------------------------------------------------------------

TEST_F(Form1Test, ControlsHaveTheirTextsFontsAndTips) {
    Form1& f = make();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("数式電卓  【かるのる】"));
    EXPECT_EQ(f.Text2->text(), QStringLiteral("0"));
    EXPECT_TRUE(f.Text2->alignment() & Qt::AlignRight);
    EXPECT_EQ(f.Label1->text(), QStringLiteral("【Ｍ】でメニュー表示"));
    EXPECT_EQ(f.Command2->text(), QStringLiteral("AC"));
    EXPECT_EQ(f.Command1->text(), QStringLiteral("="));
    // family() returns the name that was asked for, not the font the platform found in its place,
    // so this also holds where the font is not installed.
    EXPECT_EQ(f.Text1->font().family(), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_DOUBLE_EQ(f.Text1->font().pointSizeF(), 12);
    EXPECT_DOUBLE_EQ(f.Command2->font().pointSizeF(), 8.25);
    EXPECT_DOUBLE_EQ(f.Label2->font().pointSizeF(), 9.75);
    // Milliseconds. A test that waits for a tick must allow more than this.
    EXPECT_EQ(f.Timer1->interval(), 50);
    const std::pair<QWidget*, const char*> tips[] = {
        {f.Command7, "メニュー【Ctrl+M】"},  {f.Combo1, "履歴"},
        {f.Command2, "オールクリア【ESC】"}, {f.Command3, "日付計算"},
        {f.CmdPaste, "貼付け【Ctrl+V】"},    {f.CmdCopy, "コピー 【Ctrl+C】"},
        {f.Command1, "計算【CR】"}};
    for (const auto& [w, tip] : tips)
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(tip));
    // Screen readers name the picture buttons by their tips.
    for (QPushButton* b : {f.Command7, f.Command3, f.CmdPaste, f.CmdCopy})
        EXPECT_EQ(b->accessibleName(), b->toolTip());
    // The engine, the icon's receiver and its picture exist but never show.
    EXPECT_FALSE(f.NumTextBox1->isVisible());
    // Start-up has shown the window, so a false here comes from the widget itself. isVisible()
    // would also be false for a child of a hidden window.
    EXPECT_FALSE(f.picRespond->isVisible());
    EXPECT_FALSE(f.imgDen->isVisible());
    EXPECT_EQ(f.NumTextBox1->Font().family(), QStringLiteral("ＭＳ Ｐ明朝"));
}

TEST_F(Form1Test, ScreenReadersReadTheButtonsTheResultAndTheLabels) {
    Form1& f = make();
    enter(QStringLiteral("6*7"));
    auto text = [](QWidget* w, QAccessible::Text t) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(t) : QStringLiteral("<none>");
    };
    EXPECT_EQ(text(f.Command7, QAccessible::Name), QStringLiteral("メニュー【Ctrl+M】"));
    EXPECT_EQ(text(f.CmdCopy, QAccessible::Name), QStringLiteral("コピー 【Ctrl+C】"));
    EXPECT_EQ(text(f.Text2, QAccessible::Value), QStringLiteral("42"));
    EXPECT_EQ(text(f.Label1, QAccessible::Name), f.Label1->text());
    EXPECT_EQ(text(f.Label2, QAccessible::Name), QStringLiteral("26/12/20 日曜日"));
}

TEST_F(Form1Test, ResizeRulesFixHeightMinimumWidthAndDependentGeometry) {
    Form1& f = make();
    struct Row {
        int requestedClientWidth, requestedClientHeight, expectedW;
    };
    const Row rows[] = {
        {100, 40, 4400},                // too narrow and too low
        {(6000 - 120) / 15, 300, 6000}, // wide, too high
        {(4400 - 120) / 15, 87, 4400},  // just under the minimum
    };
    for (const Row& r : rows) {
        f.resize(r.requestedClientWidth, r.requestedClientHeight);
        const int W = f.WidthTwips();
        SCOPED_TRACE(r.expectedW);
        // Whole pixels: the minimum is never undercut, and missed by less than a pixel.
        EXPECT_GE(W, r.expectedW);
        EXPECT_LT(W, r.expectedW + 15);
        EXPECT_EQ(f.HeightTwips(), 1600);
        EXPECT_EQ(f.height(), px(1600 - 295));
        // The right-hand column lies 60 twips further in than the rules' W counts (R), keeping
        // off the window's edge by the left-hand buttons' margin.
        const int R = W - 60;
        EXPECT_EQ(f.Text1->geometry(), QRect(px(480), px(30), px(R - 1230), px(375)));
        EXPECT_EQ(f.Combo1->geometry(), QRect(px(480), px(30), px(R - 970), px(360)));
        EXPECT_EQ(f.Command2->x(), px(R - 450));
        EXPECT_EQ(f.Text2->geometry(), QRect(px(1200), px(480), px(R - 1920), px(375)));
        EXPECT_EQ(f.Command1->x(), px(R - 660));
        EXPECT_EQ(f.Label1->width(), px(W - 2170));
        const int margin = f.Command7->x();
        EXPECT_EQ(margin, px(60));
        EXPECT_EQ(f.width() - 1 - f.Command2->geometry().right(), margin);
        EXPECT_EQ(f.width() - 1 - f.Command1->geometry().right(), margin);
        EXPECT_LT(f.Combo1->geometry().right(), f.Command2->x());
        EXPECT_LT(f.Text2->geometry().right(), f.Command1->x());
        // The strip lies along the bottom edge, below the second row.
        EXPECT_EQ(f.Picture2->geometry().bottom(), f.height() - 1);
        EXPECT_EQ(f.Picture2->width(), f.width());
        EXPECT_GE(f.Picture2->y(), f.Text2->geometry().bottom());
        // The history's drop-down button shows to the right of the expression box.
        EXPECT_GT(f.Combo1->geometry().right(), f.Text1->geometry().right());
    }
}

TEST_F(Form1Test, MaximisingStretchesTheBarAcrossTheScreen) {
    Form1& f = make();
    // The window does not stay maximised: it leaves that state and takes the screen's width
    // itself. Pending events are run so that this is finished before the checks.
    f.setWindowState(Qt::WindowMaximized);
    QCoreApplication::processEvents();
    const QRect screen = f.screen()->geometry();
    EXPECT_FALSE(f.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(f.pos().x(), screen.left());
    // The counted frame of 120 twips is 8 pixels, so a client 8 pixels narrower than the screen
    // already fills it. One pixel too wide is accepted, one too narrow is not.
    EXPECT_GE(f.WidthTwips(), screen.width() * 15);
    EXPECT_LE(f.WidthTwips(), screen.width() * 15 + 15);
    EXPECT_EQ(f.HeightTwips(), 1600);
}

// --- Menu, options, in front, help -----------------------------------------------------------

TEST_F(Form1Test, MenuHasItsEntriesInOrderAllUnchecked) {
    Form1& f = make();
    auto captions = [](const QMenu* m) {
        QStringList out;
        for (const QAction* a : m->actions())
            out << a->text();
        return out;
    };
    // The menus are built when first needed, and the notification area's menu is the same one.
    EXPECT_EQ(f.findChild<QMenu*>(), nullptr);
    EXPECT_EQ(f.mnuPopup1, nullptr);
    ASSERT_TRUE(ws.trayMenu);
    QMenu* const menu = ws.trayMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, f.mnuPopup1);
    EXPECT_EQ(ws.trayMenu(), menu); // built once
    EXPECT_EQ(f.mnuPopup1->title(), QStringLiteral("ポップアップ1"));
    EXPECT_EQ(captions(f.mnuPopup1), (QStringList{"ファイル(&F)", "オプション(&O)", "ヘルプ(&H)"}));
    EXPECT_EQ(captions(f.mnu1), (QStringList{"終了(&X)", "トレイアイコンを終了"}));
    EXPECT_EQ(captions(f.mnu2),
              (QStringList{"常に前面に表示", "トレイにアイコンで起動", "終了時トレイに常駐",
                           "擬似NumLockをＯＮ", "３桁ごとに区切る"}));
    EXPECT_EQ(f.mnu2->actions(), (QList<QAction*>{f.mnu23, f.mnu21, f.mnu22, f.mnu24, f.mnu25}));
    EXPECT_EQ(f.mnu3->menu(), nullptr);
    for (QAction* a : f.mnu2->actions()) {
        EXPECT_TRUE(a->isCheckable());
        EXPECT_FALSE(a->isChecked());
    }
    EXPECT_FALSE(f.mnu11->isCheckable());
}

// Screen readers know each option as a check item with its state, the other entries as plain
// ones, and hear the new state when an option is chosen.
TEST_F(Form1Test, OptionsAreReadAsCheckItemsWithTheirState) {
    Form1& f = make();
    f.show();
    ASSERT_TRUE(ws.trayMenu);
    ws.trayMenu(); // the menus are built
    QAccessibleInterface* options = QAccessible::queryAccessibleInterface(f.mnu2);
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->childCount(), 5);
    f.mnu24->setChecked(true);
    for (int i = 0; i < options->childCount(); ++i) {
        QAccessibleInterface* item = options->child(i);
        const QAction* option = f.mnu2->actions().at(i);
        SCOPED_TRACE(option->text().toStdString());
        EXPECT_EQ(item->role(), QAccessible::CheckBox);
        EXPECT_EQ(item->text(QAccessible::Name), option->text());
        EXPECT_TRUE(item->state().checkable);
        EXPECT_EQ(item->state().checked, option == f.mnu24);
        EXPECT_EQ(item->parent()->object(), f.mnu2);
        EXPECT_EQ(options->indexOfChild(item), i);
    }
    QAccessibleInterface* file = QAccessible::queryAccessibleInterface(f.mnu1);
    EXPECT_EQ(file->child(0)->role(), QAccessible::MenuItem);
    EXPECT_EQ(file->child(0)->text(QAccessible::Name), QStringLiteral("終了(X)"));

    AccessibleEvents a11y;
    f.mnu22->trigger();
    f.mnu24->trigger();
    EXPECT_EQ(a11y.takeAnnounced(), (QStringList{QStringLiteral("終了時トレイに常駐 オン"),
                                                 QStringLiteral("擬似NumLockをＯＮ オフ")}));
    // The state first, then what the option does: grouping calculates again.
    f.Text1->setText(QStringLiteral("1000"));
    f.mnu25->trigger();
    EXPECT_EQ(a11y.takeAnnounced(),
              (QStringList{QStringLiteral("３桁ごとに区切る オン"), QStringLiteral("1,000")}));
    // A state read from the settings announces nothing.
    f.mnu23->setChecked(true);
    EXPECT_EQ(a11y.takeAnnounced(), QStringList());
}

TEST_F(Form1Test, InFrontTwiceGivesTopmostThenNotTopmostInPlace) {
    Form1& f = make();
    const QPoint place = f.pos();
    const QSize size = f.size();
    // Start-up has already made a SetWindowPos call, so the record is emptied to count the two
    // toggles alone.
    ws.positions.clear();
    f.mnu23->trigger();
    EXPECT_TRUE(f.mnu23->isChecked());
    f.mnu23->trigger();
    EXPECT_FALSE(f.mnu23->isChecked());
    ASSERT_EQ(ws.positions.size(), 2);
    EXPECT_EQ(ws.positions[0].insertAfter, kalnor::platform::HWND_TOPMOST);
    EXPECT_EQ(ws.positions[1].insertAfter, kalnor::platform::HWND_NOTOPMOST);
    for (const auto& p : ws.positions) {
        // 0x0050 is SWP_SHOWWINDOW (0x0040) with SWP_NOACTIVATE (0x0010). Neither SWP_NOMOVE nor
        // SWP_NOSIZE is set, so the position and size passed are meant to count and have to be the
        // present ones.
        EXPECT_EQ(p.flags, 0x0050u);
        EXPECT_EQ(p.x, f.LeftTwips() / 15);
        EXPECT_EQ(p.y, f.TopTwips() / 15);
        EXPECT_EQ(p.cx, f.WidthTwips() / 15);
        // Integer division cuts 106.67 to 106 outer pixels.
        EXPECT_EQ(p.cy, 1600 / 15);
    }
    EXPECT_EQ(f.pos(), place);
    EXPECT_EQ(f.size(), size);
}

TEST_F(Form1Test, HelpOpensTheHelpFileBesideTheProgram) {
    Form1& f = make();
    f.mnu3->trigger();
    // The window passes the name of the .hlp file in the program's folder. Finding the HTML page
    // that stands for it is left to the desktop implementation.
    EXPECT_EQ(ws.helpFile, dir.path() + QStringLiteral("/kalnor.hlp"));
    EXPECT_EQ(ws.helpCommand, kalnor::platform::HELP_FINDER);
}

TEST_F(Form1Test, OtherOptionsOnlyFlipTheirCheckMark) {
    Form1& f = make();
    const int before = f.Combo1->count();
    // mnu23 and mnu25 are left out because they do more than flip: one changes the in-front state
    // and the other shows the expression afresh. An unchanged history count shows that these three
    // start no calculation.
    for (QAction* a : {f.mnu21, f.mnu22, f.mnu24}) {
        a->trigger();
        EXPECT_TRUE(a->isChecked());
    }
    EXPECT_EQ(f.Combo1->count(), before);
    EXPECT_TRUE(ws.positions.size() == 1); // only the start-up's in-front call
}

TEST_F(Form1Test, HintsFollowTheMouseAndTheLastOneStays) {
    Form1& f = make();
    const std::pair<QPushButton*, const char*> hints[] = {
        {f.Command7, "メニュー【Ctrl+M】"},  {f.Command3, "日付計算ダイアログ表示"},
        {f.CmdPaste, "貼付け【Ctrl+V】"},    {f.CmdCopy, "コピー 【Ctrl+C】"},
        {f.Command2, "オールクリア【ESC】"}, {f.Command1, "計算【CR】"}};
    for (const auto& [button, hint] : hints) {
        QTest::mouseMove(button, button->rect().center());
        // The move may come through the event queue, so the queue is run before the label is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(f.Label1->text(), QString::fromUtf8(hint));
    }
    // The result box brings no hint of its own, so the label keeps that of Command1, the last
    // button in the table.
    QTest::mouseMove(f.Text2, f.Text2->rect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Label1->text(), QStringLiteral("計算【CR】"));
}

TEST_F(Form1Test, StatusStripShowsTodayWithItsWeekday) {
    // Year, month and day take two digits, so 2003 shows as 03. The first two rows lie at the very
    // start and end of a day, where a shift in time would move the date.
    const std::pair<kalnor::platform::DateTime, const char*> rows[] = {
        {{2026, 12, 20, 0, 0, 0}, "26/12/20 日曜日"},
        {{2025, 1, 1, 23, 59, 59}, "25/01/01 水曜日"},
        {{2003, 7, 9, 12, 0, 0}, "03/07/09 水曜日"},
    };
    Form1& f = make();
    for (const auto& [date, expected] : rows) {
        // The window asks for the date again at the tick, and the tick refreshes the label even
        // when no error is standing.
        today = date;
        f.Timer1_Timer();
        EXPECT_EQ(f.Label2->text(), QString::fromUtf8(expected));
    }
}

TEST_F(Form1Test, DateButtonOpensOneDateDialog) {
    Form1& f = make();
    QTest::mouseClick(f.Command3, Qt::LeftButton);
    ASSERT_TRUE(hizuke(f));
    EXPECT_TRUE(hizuke(f)->isVisible());
    EXPECT_EQ(hizuke(f)->windowTitle(), QStringLiteral("日付計算"));
    const auto* first = hizuke(f).data();
    QTest::mouseClick(f.Command3, Qt::LeftButton);
    EXPECT_EQ(hizuke(f).data(), first);
    // Closing destroys it; the next click makes a new one.
    hizuke(f)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(hizuke(f));
    QTest::mouseClick(f.Command3, Qt::LeftButton);
    EXPECT_TRUE(hizuke(f));
}

TEST_F(Form1Test, RightClickOnTheBackgroundPopsUpTheMenuWithoutMovingFocus) {
    Form1& f = make();
    activate();
    // The focus starts on a button, so a focus moved to the expression box would be noticed.
    f.Command1->setFocus();
    QWidget* const before = QApplication::focusWidget();
    // The expression box ends at 405 twips and the result box starts at 480, so a point 440 twips
    // down falls in the gap between the rows and hits the window's background.
    QTest::mouseClick(&f, Qt::RightButton, {}, QPoint(f.width() - 2, px(440)));
    EXPECT_TRUE(f.mnuPopup1->isVisible());
    f.mnuPopup1->hide();
    EXPECT_EQ(QApplication::focusWidget(), before);
    // The menu button moves the focus to the expression box first.
    QTest::mouseClick(f.Command7, Qt::LeftButton);
    EXPECT_TRUE(f.mnuPopup1->isVisible());
    f.mnuPopup1->hide();
    EXPECT_EQ(QApplication::focusWidget(), f.Text1);
}

// --- Calculation flow ------------------------------------------------------------------------

TEST_F(Form1Test, TypedExpressionsGiveTheirResults) {
    make();
    // The trailing blanks belong to the text shown, so a comparison without them would fail.
    const QString error = QStringLiteral("Error       ");
    // The error rows show their text straight after Enter, without a tick, because the syntax
    // check refuses them before the engine runs; 1/0, an evaluation fault, behaves differently and
    // has its own test. 1)+(2 passes, as the check compares only the counts of the brackets. In
    // the last row 10^11 times 10^10 gives 10^21, shown with an exponent.
    const std::pair<const char*, QString> rows[] = {
        {"", error},
        {"2+", error},
        {"*2", error},
        {"2**3", error},
        {"(2)(3)", error},
        {"2(3)", error},
        {"((1+2)", error},
        {"2*-3", "-6"},
        {"--5", "5"},
        {"1)+(2", "1"},
        {"1/3", "0.333333333333333"},
        {"(1+2)*3^2", "27"},
        {"1+2*3", "7"},
        {"2^10", "1024"},
        {"100000000000*10000000000", "1E+21"},
    };
    for (const auto& [typed, shown] : rows) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(enter(QString::fromUtf8(typed)), shown);
        // One window serves the whole table, so the first good result after the error rows also
        // proves that the normal colour comes back.
        EXPECT_EQ(resultColour(), shown == error ? kBlue : windowText());
    }
}

TEST_F(Form1Test, FailingCheckResetsTheEngineAndMovesFocusOnlyForOperatorRules) {
    Form1& f = make();
    activate();
    struct Row {
        const char* typed;
        bool focusToText1;
    };
    // 2+ breaks a rule about an operator's place, the kind of failure that sends the user back to
    // the expression. 2(3) and the unbalanced bracket fail too, but leave the focus alone.
    const Row rows[] = {{"2+", true}, {"2(3)", false}, {"((1+2)", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        f.Text1->setText(QString::fromUtf8(r.typed));
        // Calculate() is called directly with the focus on the button: pressing Enter in the
        // expression box would need the focus there already, and a move could not be told from
        // staying put.
        f.Command1->setFocus();
        f.Calculate();
        // =0 is also the engine's text straight after start-up, so the failed check has put it
        // back to its initial state.
        EXPECT_EQ(f.NumTextBox1->Text(), QStringLiteral("=0"));
        EXPECT_EQ(QApplication::focusWidget() == f.Text1, r.focusToText1);
    }
}

TEST_F(Form1Test, GroupedResults) {
    Form1& f = make();
    f.mnu25->setChecked(true);
    // Grouping changes more than the commas: a leading zero is dropped, so 0.5 shows as .5 and 0
    // as nothing, and decimals are cut to six. 2.0000001 therefore keeps its point with no digit
    // after it. 12345678901 stays plain while 10000000000, just as long, is grouped, so the number
    // of digits alone does not decide.
    const std::pair<const char*, const char*> rows[] = {
        {"1234", "1,234"},
        {"1234.5", "1,234.5"},
        {"0.5", ".5"},
        {"-1234567", "-1,234,567"},
        {"0", ""},
        {"2.0000001", "2."},
        {"12345678901", "12345678901"},
        {"10000000000", "10,000,000,000"},
        {"-100000000000000000000", "-100,000,000,000,000,000,000"},
        {"1/3", ".333333"},
    };
    for (const auto& [typed, shown] : rows) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(enter(QString::fromUtf8(typed)), QString::fromUtf8(shown));
    }
    // Toggling the option shows the current expression afresh and records it again.
    f.Text1->setText(QStringLiteral("1234"));
    const int before = f.Combo1->count();
    // The option was on, so this turns it off: 1234 appears without its comma, and the repeated
    // calculation adds one entry to the history.
    f.mnu25->trigger();
    EXPECT_EQ(f.Text2->text(), QStringLiteral("1234"));
    EXPECT_EQ(f.Combo1->count(), before + 1);
}

// Whether the result box shows its text whole, from its own metrics and its pixels after a paint
// (where it scrolls a wider text): the text's advance within the box's text area (inside the
// frame, two pixels each side), its first position at the left edge and its last at the right
// edge, and no ink on the first or last column inside the frame (where a scrolled text is cut).
testing::AssertionResult shownWhole(QLineEdit* box) {
    const QImage picture = box->grab().toImage();
    QStyleOptionFrame frame;
    frame.initFrom(box);
    const int lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box);
    const int area = box->contentsRect().width() - 2 * lineWidth - 4;
    const QString text = box->text();
    const qreal advance = QFontMetricsF(box->font(), box).horizontalAdvance(text);
    const int y = box->height() / 2;
    const int first = box->cursorPositionAt(QPoint(lineWidth, y));
    const int last = box->cursorPositionAt(QPoint(box->width() - 1 - lineWidth, y));
    // In the picture's pixels: the columns just inside the frame, and the base they are drawn on.
    const qreal ratio = picture.devicePixelRatio();
    const int left = static_cast<int>(std::ceil(lineWidth * ratio));
    const int right = static_cast<int>((box->width() - lineWidth) * ratio) - 1;
    const int top = left, bottom = static_cast<int>((box->height() - lineWidth) * ratio) - 1;
    const int base = qGray(picture.pixel(left, top));
    const auto inked = [&](int x) {
        for (int row = top; row <= bottom; ++row) {
            if (qGray(picture.pixel(x, row)) < base - 48)
                return true;
        }
        return false;
    };
    const bool cut = inked(left) || inked(right);
    if (advance < area && first == 0 && last == text.size() && !cut)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << text.size() << " characters \"" << text.left(30).toStdString() << "\" at "
           << box->font().pointSizeF() << " pt: " << advance << " of " << area
           << " pixels, positions " << first << " to " << last << " seen"
           << (cut ? ", cut at an edge" : "");
}

// A result is shown whole, sign, digits and exponent, however wide: the widest texts the format
// writes (negative, the longest exponents, grouped up to the largest double) at the designed
// width and at a wide one, in a smaller size of the box's font only while the text needs it.
// tests/calculator/CMakeLists.txt runs this again at twice the scale.
TEST_F(Form1Test, AResultIsShownWholeHoweverWide) {
    kalnor::platform::InstallFontSubstitutions();
    Form1& f = make();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QFont designed = f.Text2->font();
    // Run again at twice the scale (tests/calculator/CMakeLists.txt): the window is drawn so.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        EXPECT_EQ(f.devicePixelRatio(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }
    const struct {
        const char* typed;
        bool grouped;
        const char* shown;
    } typed[] = {
        {"-1/3*10^20", false, "-3.33333333333333E+19"},
        {"-2/3/10^7", false, "-6.66666666666667E-08"},
        {"-2^70", false, "-1.18059162071741E+21"},
        {"-1/3*10^20", true, "-33,333,333,333,333,300,000"},
    };
    for (const auto& t : typed) {
        SCOPED_TRACE(t.typed);
        f.mnu25->setChecked(t.grouped);
        EXPECT_EQ(enter(QString::fromUtf8(t.typed)), QString::fromUtf8(t.shown));
        EXPECT_TRUE(shownWhole(f.Text2));
        QTest::keyClick(f.Text1, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(ws.clipboard, QString::fromUtf8(t.shown)); // the copy is the text, whole
    }
    constexpr double kMax = std::numeric_limits<double>::max();
    const double widest[] = {-kMax,
                             -std::numeric_limits<double>::denorm_min(),
                             -8.88888888888888E-308,
                             -123456789.123457,
                             -9.99999999999999E+99,
                             -1E15,
                             -kMax / 3};
    // The outer width in twips: the frame takes 120 of it.
    const auto setWidth = [&f](int twips) { f.resize((twips - 120) / 15, f.height()); };
    for (const int width : {4400, 9000}) {
        setWidth(width);
        for (const double v : widest) {
            for (const bool grouped : {false, true}) {
                const QString text = kalnor::ResultText(v, grouped);
                SCOPED_TRACE(text.left(40).toStdString());
                f.Text2->setText(text);
                EXPECT_TRUE(shownWhole(f.Text2)) << width << " twips";
            }
        }
    }
    // A text that fits is shown in the box's own font, after a wide one and after a resize.
    setWidth(4400);
    EXPECT_EQ(enter(QStringLiteral("1+2")), QStringLiteral("3"));
    EXPECT_EQ(f.Text2->font().toString(), designed.toString());
    f.Text2->setText(kalnor::ResultText(-kMax, false));
    setWidth(9000);
    EXPECT_EQ(f.Text2->font().toString(), designed.toString()); // wide enough now
    EXPECT_TRUE(shownWhole(f.Text2));
    setWidth(4400);
    EXPECT_TRUE(shownWhole(f.Text2));
}

TEST_F(Form1Test, KeyFilterLetsThroughOnlyExpressionCharacters) {
    Form1& f = make();
    // The blank, the letters and the comma are dropped, which leaves 1+2. The = is not typed
    // either: it starts the calculation, and so 3 appears.
    QTest::keyClicks(f.Text1, QStringLiteral("1 a+b,2=x"));
    EXPECT_EQ(f.Text1->text(), QStringLiteral("1+2"));
    EXPECT_EQ(f.Text2->text(), QStringLiteral("3")); // "=" calculated
    QTest::keyClicks(f.Text1, QStringLiteral("^()*-./"));
    EXPECT_EQ(f.Text1->text(), QStringLiteral("1+2^()*-./"));
    QTest::keyClick(f.Text1, Qt::Key_Backspace);
    EXPECT_EQ(f.Text1->text(), QStringLiteral("1+2^()*-."));
    // Held keys repeat through the same filter.
    QTest::keyClick(f.Text1, Qt::Key_A);
    // The last argument marks the press as an automatic repeat, which a plain keyClick does not
    // send.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    QApplication::sendEvent(f.Text1, &repeat);
    EXPECT_EQ(f.Text1->text(), QStringLiteral("1+2^()*-."));
}

TEST_F(Form1Test, PseudoNumLockTurnsLettersIntoAKeypad) {
    Form1& f = make();
    f.mnu24->setChecked(true);
    // The letters j k l give 1 2 3 and u i o give 4 5 6 in either case, m gives 0, and 7 to 9 stay
    // themselves. The 0 key is then free to give *. A letter outside the mapping, such as a, types
    // nothing.
    const std::pair<const char*, const char*> rows[] = {
        {"jkl", "123"}, {"uio", "456"}, {"JKLUIO", "123456"}, {"789", "789"},
        {"m", "0"},     {"M", "0"},     {"0", "*"},           {"p", "-"},
        {";", "+"},     {"+", "+"},     {">", "."},           {"?", "/"},
        {"a", ""},      {"(1)", "(1)"},
    };
    for (const auto& [typed, becomes] : rows) {
        SCOPED_TRACE(typed);
        f.Text1->clear();
        QTest::keyClicks(f.Text1, QString::fromUtf8(typed));
        EXPECT_EQ(f.Text1->text(), QString::fromUtf8(becomes));
        // The label reports the mode on a refused key as well, as the row with a shows.
        EXPECT_EQ(f.Label1->text(), QStringLiteral("Num Lock ON"));
    }
    f.Text1->clear();
    // These keys type 1-2, so the result -1 shows that the translated characters are calculated,
    // not the letters pressed.
    QTest::keyClicks(f.Text1, QStringLiteral("jpk"));
    QTest::keyClick(f.Text1, Qt::Key_Return);
    EXPECT_EQ(f.Text2->text(), QStringLiteral("-1"));
}

TEST_F(Form1Test, EvaluationFaultShowsThePartialValueThenTheErrorOnTheNextTick) {
    Form1& f = make();
    // 1/0 is well formed, so the check lets it through and the engine fails at the division. The
    // value reached by then, 1, is what the box shows first.
    EXPECT_EQ(enter(QStringLiteral("1/0")), QStringLiteral("1"));
    EXPECT_EQ(f.NumTextBox1->FlgErr(), QString::fromLatin1(kalnor::kFlagErr));
    // The handler is called directly, so the test need not wait for the interval to pass.
    f.Timer1_Timer();
    EXPECT_EQ(f.Text2->text(), QStringLiteral("Error       "));
    EXPECT_EQ(resultColour(), kBlue);
    // The next key press resets the engine: 0 shows and typing goes on normally.
    QTest::keyClick(f.Text1, Qt::Key_Backspace);
    EXPECT_EQ(f.Text2->text(), QStringLiteral("0"));
    // A further tick leaves the 0 alone, which proves that the fault itself is cleared and not
    // merely written over.
    f.Timer1_Timer();
    EXPECT_EQ(f.Text2->text(), QStringLiteral("0"));
    EXPECT_EQ(enter(QStringLiteral("2*4")), QStringLiteral("8"));
}

TEST_F(Form1Test, AllClearKeepsTheErrorButEscapeClearsIt) {
    Form1& f = make();
    enter(QStringLiteral("1/0"));
    // AC empties both boxes and restores the colour but leaves the engine's fault standing, so the
    // next tick brings the error text back.
    QTest::mouseClick(f.Command2, Qt::LeftButton);
    EXPECT_EQ(f.Text1->text(), QString());
    EXPECT_EQ(f.Text2->text(), QStringLiteral("0"));
    EXPECT_EQ(resultColour(), windowText());
    f.Timer1_Timer();
    EXPECT_EQ(f.Text2->text(), QStringLiteral("Error       "));

    enter(QStringLiteral("1/0"));
    QTest::keyClick(f.Text1, Qt::Key_Escape);
    EXPECT_EQ(f.Text2->text(), QStringLiteral("0"));
    // The same tick after Escape leaves 0, because Escape has cleared the fault as well as the
    // text.
    f.Timer1_Timer();
    EXPECT_EQ(f.Text2->text(), QStringLiteral("0"));
}

TEST_F(Form1Test, EditingTurnsTheResultBlueAndFocusStaysInTheExpressionBox) {
    Form1& f = make();
    activate();
    enter(QStringLiteral("1+1"));
    EXPECT_EQ(resultColour(), windowText());
    // The expression now reads 1+11 while the box still shows the result of 1+1. The blue marks
    // that result as out of date.
    QTest::keyClicks(f.Text1, QStringLiteral("1"));
    EXPECT_EQ(resultColour(), kBlue);
    // The key press showed the engine's plain value first.
    EXPECT_EQ(f.Text2->text(), QStringLiteral("2"));
    // The result box hands the focus on as soon as it gets it, so the keyboard remains with the
    // expression box.
    f.Text2->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), f.Text1);
}

TEST_F(Form1Test, HistoryKeepsEveryCalculationNewestFirst) {
    Form1& f = make();
    for (const char* e : {"1+1", "2+2", "1+1", "2+"})
        enter(QString::fromUtf8(e));
    // The box still holds 2+, so the click calculates it once more. The refused expression is thus
    // recorded twice, and the repeated 1+1 is not merged with its earlier entry.
    f.Command1->click();
    QStringList items;
    for (int i = 0; i < f.Combo1->count(); ++i)
        items << f.Combo1->itemText(i);
    EXPECT_EQ(items.mid(0, 5), (QStringList{"2+", "2+", "1+1", "2+2", "1+1"}));
    // Choosing an entry copies it into the expression box.
    f.Combo1->setCurrentIndex(3);
    // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand. Counted from the newest, entry 3 is 2+2.
    emit f.Combo1->activated(3);
    EXPECT_EQ(f.Text1->text(), QStringLiteral("2+2"));
}

TEST_F(Form1Test, CopyAndPasteGoThroughTheClipboardOnce) {
    Form1& f = make();
    // The box's own paste would insert the real clipboard's text at the caret.
    QGuiApplication::clipboard()->setText(QStringLiteral("2*8"));
    // Both clipboards hold the same text, so if the box ran its own paste as well, the result
    // would be 2*82*8. The 99 put in next must vanish, since pasting replaces the whole
    // expression.
    ws.clipboard = QStringLiteral("2*8");
    f.Text1->setText(QStringLiteral("99"));
    QTest::keyClick(f.Text1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.Text1->text(), QStringLiteral("2*8"));
    EXPECT_EQ(f.Text1->cursorPosition(), 3);
    QTest::keyClick(f.Text1, Qt::Key_Return);
    EXPECT_EQ(f.Text2->text(), QStringLiteral("16"));
    // Ctrl+C in the expression box copies the result, 16, and leaves the expression as it is.
    QTest::keyClick(f.Text1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ws.clipboard, QStringLiteral("16"));
    EXPECT_EQ(f.Text1->text(), QStringLiteral("2*8"));

    ws.clipboard.clear();
    // Pasting from an empty clipboard still replaces the expression, which leaves the box empty.
    f.CmdPaste->click();
    EXPECT_EQ(f.Text1->text(), QString());
    enter(QStringLiteral("5*5"));
    f.CmdCopy->click();
    EXPECT_EQ(ws.clipboard, QStringLiteral("25"));
}

// Ctrl+C copies the result as shown; Ctrl+Shift+C the same value in the plain form, grouping on
// or off; an error is copied as shown by both. Neither touches the expression.
TEST_F(Form1Test, CtrlShiftCCopiesTheResultWithoutGrouping) {
    Form1& f = make();
    const struct {
        bool grouped;
        const char* typed;
        const char* shown;
        const char* plain;
    } rows[] = {
        {false, "1234.5", "1234.5", "1234.5"},
        {true, "1234.5", "1,234.5", "1234.5"},
        {true, "-1000000", "-1,000,000", "-1000000"},
        {true, "1/3", ".333333", "0.333333333333333"},
        {true, "0", "", "0"},
        {false, "1/3", "0.333333333333333", "0.333333333333333"},
        {true, "1+", "Error       ", "Error       "},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.typed << (r.grouped ? " grouped" : ""));
        f.mnu25->setChecked(r.grouped);
        // Each chord on the result as Enter shows it (a key typed after shows the plain form).
        const auto copied = [&](Qt::KeyboardModifiers chord) {
            EXPECT_EQ(enter(QString::fromUtf8(r.typed)), QString::fromUtf8(r.shown));
            ws.clipboard = QStringLiteral("before");
            QTest::keyClick(f.Text1, Qt::Key_C, chord);
            EXPECT_EQ(f.Text1->text(), QString::fromUtf8(r.typed));
            return ws.clipboard;
        };
        EXPECT_EQ(copied(Qt::ControlModifier), QString::fromUtf8(r.shown));
        EXPECT_EQ(copied(Qt::ControlModifier | Qt::ShiftModifier), QString::fromUtf8(r.plain));
    }
    // The other chords with Shift do as before: nothing.
    ws.clipboard = QStringLiteral("9*9");
    for (const Qt::Key key : {Qt::Key_V, Qt::Key_M}) {
        QTest::keyClick(f.Text1, key, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(f.Text1->text(), QStringLiteral("1+")) << key;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << key;
    }
}

TEST_F(Form1Test, CtrlMOpensTheMenuAndTypesNothing) {
    Form1& f = make();
    f.show();
    f.Text1->setText(QStringLiteral("1"));
    QTest::keyClick(f.Text1, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(f.mnuPopup1->isVisible());
    f.mnuPopup1->hide();
    EXPECT_EQ(f.Text1->text(), QStringLiteral("1"));
}

// From the keyboard the first entry is highlighted (its submenu still closed), so Down goes
// to the second; a click on the M button highlights nothing.
TEST_F(Form1Test, CtrlMHighlightsTheFirstEntryAndAClickNone) {
    Form1& f = make();
    activate();
    QTest::keyClick(f.Text1, Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(f.mnuPopup1->isVisible());
    EXPECT_EQ(f.mnuPopup1->activeAction(), f.mnuPopup1->actions().at(0));
    // Nor does its submenu open later, as a highlighted entry's would after the style's delay.
    const int submenuDelay =
        f.mnuPopup1->style()->styleHint(QStyle::SH_Menu_SubMenuPopupDelay, nullptr, f.mnuPopup1);
    EXPECT_FALSE(QTest::qWaitFor([&] { return f.mnu1->isVisible(); }, submenuDelay + 100));
    QTest::keyClick(f.mnuPopup1, Qt::Key_Down);
    EXPECT_EQ(f.mnuPopup1->activeAction(), f.mnuPopup1->actions().at(1));
    f.mnuPopup1->hide();

    const QPoint onButton = f.Command7->rect().center();
    QCursor::setPos(f.Command7->mapToGlobal(onButton));
    QTest::mouseClick(f.Command7, Qt::LeftButton, {}, onButton);
    ASSERT_TRUE(f.mnuPopup1->isVisible());
    EXPECT_EQ(f.mnuPopup1->activeAction(), nullptr);
    f.mnuPopup1->hide();
}

// A screen reader follows the focus into the menu Ctrl+M opens and stays there: the calculation
// its carriage return makes does not take the focus back to the expression box.
TEST_F(Form1Test, CtrlMLeavesTheFocusInTheMenu) {
    Form1& f = make();
    activate();
    f.Text1->setText(QStringLiteral("1+2"));
    AccessibleEvents a11y;
    QTest::keyClick(f.Text1, Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(f.mnuPopup1->isVisible());
    EXPECT_EQ(f.Text2->text(), QStringLiteral("3"));
    ASSERT_NE(a11y.lastFocus(), nullptr);
    EXPECT_EQ(a11y.lastFocus()->object, f.mnuPopup1);
    EXPECT_EQ(a11y.lastFocus()->child, 0);
    f.mnuPopup1->hide();
}

// --- Qt's texts, the result box, right clicks, keyboard paths, screen readers ----------------

TEST_F(Form1Test, QtsOwnTextsAreJapanese) {
    Form1& f = make();
    // The menu belongs to the caller, and the unique_ptr deletes it at the end of the test.
    const std::unique_ptr<QMenu> menu(f.Text1->createStandardContextMenu());
    QStringList texts;
    // Qt may add the shortcut behind a tab in the action's text. Keeping the part before the tab
    // makes the comparison independent of it.
    for (const QAction* a : menu->actions())
        texts << a->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("元に戻す(&U)"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("すべてを選択"))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("&Undo")));
}

TEST_F(Form1Test, ResultBoxTakesNoInputAndItsMenuOnlyCopies) {
    Form1& f = make();
    activate();
    f.mnu25->setChecked(true);
    enter(QStringLiteral("1234"));
    EXPECT_TRUE(f.Text2->isReadOnly());
    // The request is sent directly, so the test does not depend on how the platform turns a right
    // click into one.
    QContextMenuEvent request(QContextMenuEvent::Mouse, f.Text2->rect().center(),
                              f.Text2->mapToGlobal(f.Text2->rect().center()));
    QApplication::sendEvent(f.Text2, &request);
    // The result box makes this menu itself, so the test reaches it as the popup that is open at
    // the moment.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("コピー(&C)"));
    menu->actions().at(0)->trigger();
    // trigger() runs the action without closing the menu, so the menu has to be hidden by hand
    // before the focus is checked.
    menu->hide();
    EXPECT_EQ(ws.clipboard, QStringLiteral("1,234")); // as shown, grouped
    EXPECT_EQ(f.Text2->text(), QStringLiteral("1,234"));
    EXPECT_EQ(QApplication::focusWidget(), f.Text1);
}

TEST_F(Form1Test, ResultBoxKeepsNoCaretOrSelection) {
    Form1& f = make();
    activate();
    enter(QStringLiteral("123456"));
    QCoreApplication::processEvents();
    // A picture taken with no pending repaint. A caret or a marked passage would change pixels
    // even where no property of the box reports it.
    const QImage before = f.Text2->grab().toImage();
    // A click or a double click: the focus goes on to the expression box, nothing is marked and
    // no caret is drawn in the result box.
    QTest::mouseClick(f.Text2, Qt::LeftButton, {}, f.Text2->rect().center());
    EXPECT_EQ(QApplication::focusWidget(), f.Text1);
    QTest::mouseDClick(f.Text2, Qt::LeftButton, {}, f.Text2->rect().center());
    EXPECT_EQ(QApplication::focusWidget(), f.Text1);
    EXPECT_FALSE(f.Text2->hasSelectedText());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Text2->grab().toImage(), before);
    // Tab passing through selects nothing either.
    f.CmdCopy->setFocus(Qt::TabFocusReason);
    // A QLineEdit that gets the focus through Tab normally selects its whole text, so this way in
    // needs a check of its own besides the clicks.
    QTest::keyClick(f.CmdCopy, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.Text1);
    EXPECT_FALSE(f.Text2->hasSelectedText());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Text2->grab().toImage(), before);
}

// Tab from the copy button goes on to the expression box as the result box hands it on; a screen
// reader is told of the expression box alone, and the result box never claims the focus.
TEST_F(Form1Test, TabFromCopyIsHeardWhereTheFocusIs) {
    Form1& f = make();
    activate();
    for (const auto& [from, key] :
         {std::pair{f.CmdCopy, Qt::Key_Tab}, std::pair{f.Command1, Qt::Key_Backtab}}) {
        from->setFocus(Qt::TabFocusReason);
        AccessibleEvents a11y;
        QTest::keyClick(from, key);
        EXPECT_EQ(QApplication::focusWidget(), f.Text1);
        EXPECT_EQ(a11y.count(QAccessible::Focus, f.Text2), 0);
        ASSERT_NE(a11y.lastFocus(), nullptr);
        EXPECT_EQ(a11y.lastFocus()->object, f.Text1);
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(f.Text1)->state().focused);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(f.Text2)->state().focused);
    }
    // The rest of the round is as it was: the expression box, AC, date, paste, copy.
    const QWidget* round[] = {f.Command2, f.Command3, f.CmdPaste, f.CmdCopy, f.Text1};
    for (const QWidget* next : round) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    QTest::keyClick(f.Text1, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), f.Command7);
}

TEST_F(Form1Test, RightClicksOnTheControlsOpenNothing) {
    Form1& f = make();
    activate();
    // The history's arrow is the part of it right of the expression box.
    const QPoint arrow(f.Combo1->width() - 4, f.Combo1->height() / 2);
    const std::pair<QWidget*, QPoint> places[] = {{f.Command7, f.Command7->rect().center()},
                                                  {f.Command3, f.Command3->rect().center()},
                                                  {f.CmdPaste, f.CmdPaste->rect().center()},
                                                  {f.CmdCopy, f.CmdCopy->rect().center()},
                                                  {f.Command2, f.Command2->rect().center()},
                                                  {f.Command1, f.Command1->rect().center()},
                                                  {f.Combo1, arrow}};
    for (const auto& [w, at] : places) {
        SCOPED_TRACE(w->toolTip().toStdString());
        // childAt() returns the uppermost control at the point. This makes sure the click is not
        // aimed at a covered spot, as most of the history box is by the expression box.
        ASSERT_EQ(f.childAt(w->mapTo(&f, at)), w);
        QTest::mouseClick(w, Qt::RightButton, {}, at);
        // Both ways a right click can open something are tried: the mouse press above and the
        // separate context menu request.
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &request);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // The menus are built when first needed, so the pointer may still be null here.
        EXPECT_FALSE(f.mnuPopup1 != nullptr && f.mnuPopup1->isVisible());
        // A popup left open after a failure would take the clicks meant for the next control.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->hide();
    }
}

TEST_F(Form1Test, HistoryOpensFromTheKeyboardAndEnterTakesAnEntry) {
    Form1& f = make();
    activate();
    for (const char* e : {"1+1", "2+2", "3+3"})
        enter(QString::fromUtf8(e));
    // The current entry is set to the oldest, so a list that opens on row 0 has really moved to
    // the newest.
    f.Combo1->setCurrentIndex(2);
    const std::pair<Qt::Key, Qt::KeyboardModifiers> openKeys[] = {{Qt::Key_Down, Qt::AltModifier},
                                                                  {Qt::Key_F4, Qt::NoModifier}};
    for (const auto& [key, modifiers] : openKeys) {
        SCOPED_TRACE(key);
        // 9 is set without Enter, so it is not in the history, and a box that still holds it has
        // taken no entry.
        f.Text1->setText(QStringLiteral("9"));
        const QString result = f.Text2->text();
        QTest::keyClick(f.Text1, key, modifiers);
        ASSERT_TRUE(f.Combo1->view()->isVisible());
        // Esc closes the list and changes nothing else (no all clear).
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // While the list is open it has the keyboard, so the keys are sent to whatever has the
        // focus and not to the expression box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(f.Combo1->view()->isVisible());
        EXPECT_EQ(f.Text1->text(), QStringLiteral("9"));
        EXPECT_EQ(f.Text2->text(), result);
        EXPECT_EQ(f.Combo1->count(), 3);
        EXPECT_EQ(QApplication::focusWidget(), f.Text1);
        // The arrows choose, Enter takes the entry into the expression box and calculates nothing.
        QTest::keyClick(f.Text1, key, modifiers);
        ASSERT_TRUE(f.Combo1->view()->isVisible());
        EXPECT_EQ(f.Combo1->view()->currentIndex().row(), 0); // on the newest
        // Down goes from row 0, 3+3, to row 1, 2+2, which is the entry Enter then takes. The count
        // of 3 afterwards shows that no calculation was recorded.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(f.Combo1->view()->isVisible());
        EXPECT_EQ(f.Text1->text(), QStringLiteral("2+2"));
        EXPECT_EQ(f.Combo1->count(), 3);
        EXPECT_EQ(f.Text2->text(), result);
        EXPECT_EQ(QApplication::focusWidget(), f.Text1);
    }
}

// The list that opens has the focus on its newest entry, and a screen reader is told of that
// entry (not only of the list), blank or not.
TEST_F(Form1Test, OpeningTheHistoryTellsOfTheChosenEntry) {
    Form1& f = make();
    activate();
    enter(QStringLiteral("1+1"));
    enter(QStringLiteral("3+3"));
    for (const QString& heard : {QStringLiteral("3+3"), QStringLiteral("空欄")}) {
        AccessibleEvents a11y;
        QTest::keyClick(f.Text1, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(f.Combo1->view()->isVisible());
        const AccessibleEvents::Event* focus = a11y.lastFocus();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->object, f.Combo1->view());
        ASSERT_EQ(focus->child, 0);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(f.Combo1->view())
                      ->child(0)
                      ->text(QAccessible::Name),
                  heard);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        enter(QString()); // a blank entry next
    }
}

// Only the history's arrow shows at start: its list is built later (when it first opens; Qt 6.8
// builds it for the first entry), in the box's font, laid out as one-line rows, with a scroll
// bar once the entries outgrow it.
TEST_F(Form1Test, TheHistoryListIsBuiltWhenFirstNeeded) {
    Form1& f = make();
    activate();
    EXPECT_TRUE(f.Combo1->isEditable());
    // The list is looked for among the children because calling view() would itself create it.
    EXPECT_EQ(f.Combo1->findChild<QAbstractItemView*>(), nullptr);
    // The fifteen entries run from 0+1 to 14+1 and outgrow the list, which brings out the scroll
    // bar checked below.
    for (int i = 0; i < 15; ++i)
        enter(QStringLiteral("%1+1").arg(i));
    QTest::keyClick(f.Text1, Qt::Key_F4);
    auto* list = qobject_cast<QListView*>(f.Combo1->view());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->font(), f.Combo1->font());
    EXPECT_EQ(list->font().family(), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_DOUBLE_EQ(list->font().pointSizeF(), 12);
    EXPECT_TRUE(list->uniformItemSizes());
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
}

TEST_F(Form1Test, CtrlMOpensTheMenuAtItsButtonWhenThePointerIsAway) {
    Form1& f = make();
    activate();
    // The lower left corner of the menu button in screen coordinates, where the menu should hang
    // when the pointer is outside the window.
    const QPoint button = f.Command7->mapToGlobal(QPoint(0, f.Command7->height()));
    const QPoint over = f.Text2->mapToGlobal(f.Text2->rect().center());
    const QPoint away = f.frameGeometry().bottomRight() + QPoint(40, 40);
    struct Row {
        QPoint pointer, menuAt;
    };
    for (const Row& r : {Row{away, button}, Row{over, over}}) {
        QCursor::setPos(r.pointer);
        // The expected place depends on the pointer, so the test stops here if the platform did
        // not put it where asked.
        ASSERT_EQ(QCursor::pos(), r.pointer);
        f.Text1->setText(QStringLiteral("2*3"));
        QTest::keyClick(f.Text1, Qt::Key_M, Qt::ControlModifier);
        ASSERT_TRUE(f.mnuPopup1->isVisible());
        EXPECT_EQ(f.mnuPopup1->pos(), r.menuAt);
        f.mnuPopup1->hide();
        // The chord's carriage return still passes the key filter: it calculates too.
        EXPECT_EQ(f.Text2->text(), QStringLiteral("6"));
    }
    // A click opens it at the pointer.
    const QPoint onButton = f.Command7->rect().center() + QPoint(3, 2);
    // The pointer stands a little off the centre, so opening at the pointer can be told from
    // opening at a fixed point of the button.
    QCursor::setPos(f.Command7->mapToGlobal(onButton));
    QTest::mouseClick(f.Command7, Qt::LeftButton, {}, onButton);
    ASSERT_TRUE(f.mnuPopup1->isVisible());
    EXPECT_EQ(f.mnuPopup1->pos(), f.Command7->mapToGlobal(onButton));
    f.mnuPopup1->hide();
}

TEST_F(Form1Test, DateDialogFromTheKeyboardAndBack) {
    Form1& f = make();
    activate();
    // The first picker has the keyboard; F4 opens its calendar, Esc closes the calendar, then
    // the dialog, and the keyboard is back in the expression box.
    QPointer<kalnor::HizukeForm> dialog = openDateDialog();
    ASSERT_TRUE(dialog);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    auto* calendar = dialog->picDate->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.Text1; }));
    EXPECT_TRUE(f.isActiveWindow());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

// F1 opens the help, as ヘルプ(&H) does: from the expression box, from a button, from the date
// dialog's pickers; it types nothing and changes nothing else, and the menu stays as it was.
TEST_F(Form1Test, F1OpensTheHelpFromTheWindowAndTheDateDialog) {
    Form1& f = make();
    activate();
    const auto helps = [&] { return ws.calls.count(QStringLiteral("WinHelpA")); };
    QTest::keyClicks(f.Text1, QStringLiteral("1+2"));
    ws.calls.clear();
    QTest::keyClick(f.Text1, Qt::Key_F1);
    EXPECT_EQ(helps(), 1);
    EXPECT_EQ(ws.helpFile, ws.appPath + QStringLiteral("/kalnor.hlp"));
    EXPECT_EQ(ws.helpCommand, kalnor::platform::HELP_FINDER);
    EXPECT_EQ(f.Text1->text(), QStringLiteral("1+2"));
    EXPECT_EQ(f.Text2->text(), QStringLiteral("0"));
    // With a modifier it is another key.
    QTest::keyClick(f.Text1, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(helps(), 1);
    f.Command2->setFocus();
    QTest::keyClick(f.Command2, Qt::Key_F1);
    EXPECT_EQ(helps(), 2);

    QPointer<kalnor::HizukeForm> dialog = openDateDialog();
    ASSERT_TRUE(dialog);
    QWidget* field = QApplication::focusWidget();
    const QString date = dialog->picDate->findChild<QLineEdit*>()->text();
    QTest::keyClick(field, Qt::Key_F1);
    EXPECT_EQ(helps(), 3);
    EXPECT_EQ(dialog->picDate->findChild<QLineEdit*>()->text(), date);
    EXPECT_TRUE(dialog->isVisible());

    for (QAction* entry : {f.mnu11, f.mnu12, f.mnu23, f.mnu21, f.mnu22, f.mnu24, f.mnu25, f.mnu3})
        EXPECT_TRUE(entry->shortcut().isEmpty()) << entry->text().toStdString();
}

TEST_F(Form1Test, ScreenReadersKnowTheWindowAndTheHistory) {
    Form1& f = make();
    f.Command3->click();
    auto iface = [](QObject* o) { return QAccessible::queryAccessibleInterface(o); };
    EXPECT_EQ(iface(&f)->role(), QAccessible::Window); // a frame, not a filler
    EXPECT_EQ(iface(&f)->text(QAccessible::Name), kalnor::kCaption);
    EXPECT_EQ(iface(hizuke(f))->role(), QAccessible::Dialog);
    QAccessibleInterface* history = iface(f.Combo1);
    EXPECT_EQ(history->role(), QAccessible::ComboBox);
    EXPECT_EQ(history->text(QAccessible::Name), QStringLiteral("履歴"));
    EXPECT_EQ(history->text(QAccessible::Value), QString()); // no entry yet, not "Combo1"
    enter(QStringLiteral("7*6"));
    EXPECT_EQ(history->text(QAccessible::Name), QStringLiteral("履歴"));
    EXPECT_EQ(history->text(QAccessible::Value), QStringLiteral("7*6"));
    // The hidden edit is not offered; the list is.
    ASSERT_EQ(history->childCount(), 1);
    EXPECT_EQ(history->child(0)->object(), f.Combo1->view());
}

TEST_F(Form1Test, ANewResultIsAnnouncedOnce) {
    Form1& f = make();
    AccessibleEvents a11y;
    auto announced = [&] { return a11y.count(QAccessible::TextUpdated, f.Text2); };
    f.mnu25->setChecked(true);
    // setText() puts the expression in without key presses, so the single announcement counted
    // belongs to Enter.
    f.Text1->setText(QStringLiteral("1000+234"));
    QTest::keyClick(f.Text1, Qt::Key_Return);
    EXPECT_EQ(f.Text2->text(), QStringLiteral("1,234"));
    EXPECT_EQ(announced(), 1); // the grouped text only, not the plain one first
    // Keys that leave the shown text as it is announce nothing.
    a11y.events.clear();
    f.mnu25->setChecked(false);
    enter(QStringLiteral("5"));
    // The steps that set up the second part cause events of their own. They are dropped so that
    // the counts below cover the typed keys alone.
    a11y.events.clear();
    // The expression becomes 5+1 while the box still shows 5. Only its colour changes, and that is
    // nothing to read out.
    QTest::keyClicks(f.Text1, QStringLiteral("+1"));
    EXPECT_EQ(f.Text2->text(), QStringLiteral("5"));
    EXPECT_EQ(announced(), 0);
    QTest::keyClick(f.Text1, Qt::Key_Return);
    EXPECT_EQ(announced(), 1);
}

// Orca drops a change of the result box, which never has the focus: after Enter the outcome is
// announced once as a notification, the error as "Error".
TEST_F(Form1Test, EnterAnnouncesTheOutcomeOnce) {
    Form1& f = make();
    f.show();
    AccessibleEvents a11y;
    auto announced = [&] { return a11y.takeAnnounced(); };
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("13/4"), QStringLiteral("3.25")},
        {QStringLiteral("13/4"), QStringLiteral("3.25")}, // the same result again
        {QStringLiteral("1/0"), QStringLiteral("Error")}, // the evaluator's fault
        {QStringLiteral("1+"), QStringLiteral("Error")},  // refused by the check
    };
    for (const auto& [typed, heard] : cases) {
        f.Text1->setText(typed);
        announced();
        QTest::keyClick(f.Text1, Qt::Key_Return);
        // Past the error tick, which must not announce again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.Timer1->isActive(); }, 2000));
        EXPECT_EQ(announced(), QStringList{heard}) << typed.toStdString();
    }
    // Typing announces nothing.
    QTest::keyClicks(f.Text1, QStringLiteral("+2"));
    EXPECT_EQ(announced(), QStringList());
    EXPECT_TRUE(f.Text1->hasFocus() || !f.isActiveWindow());
}

// Both text boxes answer a screen reader's word queries, also at the end of the text, with the
// number whole.
TEST_F(Form1Test, TheTextBoxesReadNumbersWhole) {
    Form1& f = make();
    enter(QStringLiteral("13/4"));
    for (QLineEdit* box : {f.Text1, f.Text2}) {
        QAccessibleTextInterface* t = QAccessible::queryAccessibleInterface(box)->textInterface();
        ASSERT_NE(t, nullptr);
        // An offset equal to the character count lies behind the last character, the place of the
        // caret after typing.
        const int end = t->characterCount();
        int start = 0, stop = 0;
        // The slash separates words, so the last word of 13/4 is 4. The decimal point does not, so
        // 3.25 is read as one word.
        EXPECT_EQ(t->textAtOffset(end, QAccessible::WordBoundary, &start, &stop),
                  box == f.Text1 ? QStringLiteral("4") : QStringLiteral("3.25"));
        EXPECT_EQ(t->textAtOffset(0, QAccessible::LineBoundary, &start, &stop), box->text());
    }
}

// Every object the program shows a screen reader, in the window and in everything it opens (the
// date dialog with both calendars, the help window, the menus): the accessibility tree from each
// window, and the interface of every widget besides, shown or not.
std::vector<QAccessibleInterface*> everyInterface() {
    std::vector<QAccessibleInterface*> all;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* i) {
        if (i == nullptr || std::find(all.begin(), all.end(), i) != all.end())
            return;
        all.push_back(i);
        for (int k = 0; k < i->childCount(); ++k)
            walk(i->child(k));
    };
    for (QWidget* window : QApplication::topLevelWidgets()) {
        walk(QAccessible::queryAccessibleInterface(window));
        for (QWidget* w : window->findChildren<QWidget*>())
            walk(QAccessible::queryAccessibleInterface(w));
    }
    return all;
}

// What the window shows a screen reader leaves out what it never shows: the notification icon's
// receiver and picture, the formula cell that evaluates (and its box).
TEST_F(Form1Test, HiddenControlsAreNotExposed) {
    Form1& f = make();
    activate();
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&f);
    for (int k = 0; k < frame->childCount(); ++k) {
        QAccessibleInterface* c = frame->child(k);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(frame->indexOfChild(c), k);
        if (auto* w = qobject_cast<QWidget*>(c->object())) {
            EXPECT_TRUE(w->isVisibleTo(&f)) << w->metaObject()->className();
        }
    }
    QList<QObject*> reached;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* i) {
        reached << i->object();
        for (int k = 0; k < i->childCount(); ++k)
            walk(i->child(k));
    };
    walk(frame);
    QList<QObject*> hidden = {f.picRespond, f.imgDen, f.NumTextBox1};
    for (QWidget* w : f.NumTextBox1->findChildren<QWidget*>())
        hidden << w;
    for (QObject* o : hidden)
        EXPECT_FALSE(reached.contains(o)) << o->metaObject()->className();
    EXPECT_TRUE(reached.contains(f.Text1));
    EXPECT_TRUE(reached.contains(f.Text2));
}

// No text object of the program, shown or hidden, can hang it: every query at every offset of
// every one returns.
TEST_F(Form1Test, EveryTextObjectAnswersEveryQuery) {
    Form1& f = make();
    activate();
    enter(QStringLiteral("13/4"));
    f.Command3->click();
    ASSERT_TRUE(hizuke(f));
    for (QDateTimeEdit* picker : hizuke(f)->findChildren<QDateTimeEdit*>()) {
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_F4);
        if (QCalendarWidget* calendar = picker->findChild<QCalendarWidget*>())
            calendar->window()->hide();
    }
    auto* help = new kalnor::platform::HelpWindow(&f);
    ASSERT_TRUE(
        help->showPage(QCoreApplication::applicationDirPath() + QStringLiteral("/kalnor.html")));
    help->show();
    ws.trayMenu(); // the menus

    std::vector<QAccessibleInterface*> texts;
    QStringList names;
    for (QAccessibleInterface* i : everyInterface()) {
        if (i->textInterface() != nullptr) {
            texts.push_back(i);
            names << QString::fromLatin1(
                i->object() != nullptr ? i->object()->metaObject()->className() : "?");
        }
    }
    // The expression and result boxes, the formula cell's box, both pickers, the help page.
    EXPECT_GE(texts.size(), 6u) << names.join(u' ').toStdString();
    for (std::size_t k = 0; k < texts.size(); ++k)
        EXPECT_EQ(textqueries::returnsWithin(60,
                                             [&] {
                                                 textqueries::askEverything(
                                                     texts[k]->textInterface());
                                                 textqueries::askRanges(texts[k]);
                                             }),
                  QString())
            << names.at(static_cast<qsizetype>(k)).toStdString();
}

TEST_F(Form1Test, ALongPasteIsKeptWhole) {
    Form1& f = make();
    // One character and 50000 times two make 100001, and the sum is 50001. A QLineEdit holds 32767
    // characters by default, so a box left at that limit would cut the paste and give a wrong sum.
    ws.clipboard = QStringLiteral("1") + QStringLiteral("+1").repeated(50000);
    ASSERT_EQ(ws.clipboard.size(), 100001);
    QTest::keyClick(f.Text1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.Text1->text().size(), 100001);
    QTest::keyClick(f.Text1, Qt::Key_Return);
    EXPECT_EQ(f.Text2->text(), QStringLiteral("50001"));
}

// --- Start-up, tray, closing -----------------------------------------------------------------

TEST_F(Form1Test, StartUpAddsTheIconBeforeShowingAndAppliesTheInFrontState) {
    writeIni("Top       =1500\r\nLeft      =3000\r\nmnu23     =True\r\n");
    Form1& f = make();
    // -1 is HWND_TOPMOST, taken from the saved mnu23. The exact list also shows that start-up
    // makes no other recorded call.
    EXPECT_EQ(ws.calls, (QStringList{"NIM_ADD", "SetWindowPos -1"}));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.NumTextBox1->Text(), QStringLiteral("=0"));
    EXPECT_EQ(f.pos(), QPoint(3000 / 15, 1500 / 15));
    EXPECT_EQ(f.HeightTwips(), 1600);
    const kalnor::platform::NOTIFYICONDATA& t = ws.lastTray;
    EXPECT_EQ(t.cbSize, 88u);
    EXPECT_EQ(t.hWnd, f.picRespond);
    EXPECT_EQ(t.uID, 0u);
    // 7 is NIF_MESSAGE (1), NIF_ICON (2) and NIF_TIP (4) together: the record's callback message,
    // picture and tip are all filled in.
    EXPECT_EQ(t.uFlags, 7u);
    EXPECT_EQ(t.uCallbackMessage, 0x0200u);
    EXPECT_FALSE(t.hIcon.isNull());
    // The comparison runs byte by byte to the terminating NUL, so the tip has to be the window's
    // title in UTF-8, uncut by the array of 64.
    EXPECT_STREQ(t.szTip.data(), "数式電卓  【かるのる】");
}

TEST_F(Form1Test, FirstStartIsCentredAndMissingPositionKeepsTheDesignPlace) {
    Form1& f = make();
    const QRect screen = f.screen()->geometry();
    EXPECT_NEAR(f.LeftTwips(), screen.width() * 15 / 2.0 - f.WidthTwips() / 2.0, 15);
    EXPECT_NEAR(f.TopTwips(), screen.height() * 15 / 2.0 - 800, 15);
    EXPECT_EQ(ws.positions.at(0).insertAfter, kalnor::platform::HWND_NOTOPMOST);

    // A settings file that exists but names no position is not a first start: the window goes to
    // its design place, (169, 242) in pixels, and is not centred.
    writeIni("mnu24     =True\r\n");
    Form1& g = make();
    EXPECT_EQ(g.pos(), QPoint(2535 / 15, 3630 / 15));
    EXPECT_TRUE(g.mnu24->isChecked());
}

TEST_F(Form1Test, PositionOffEveryScreenComesToTheNearestCorner) {
    writeIni("Top       =-90000\r\nLeft      =900000\r\n");
    Form1& f = make();
    const QRect screen = f.screen()->availableGeometry();
    const QRect frame(f.pos(), QSize(f.WidthTwips() / 15, f.HeightTwips() / 15));
    // The saved place is 60000 pixels to the right and 6000 above the desktop's origin, so the
    // nearest corner is the upper right one, and the window must fit into it.
    EXPECT_EQ(frame.topRight(), screen.topRight());
}

TEST_F(Form1Test, SecondCopyShowsTheNoticeAndEnds) {
    ws.otherCopyRunning = true;
    Form1& f = make(false);
    EXPECT_FALSE(f.Form_Load());
    // The notice is the single recorded call: start-up gives up before an icon is added or the
    // window is placed.
    EXPECT_EQ(ws.calls, (QStringList{"MsgBox 既に起動されています"}));
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(iniExists());
}

// A later start given --show or --toggle hands the running copy its command and ends without a
// word; where no copy takes it, it says what a plain second start says.
TEST_F(Form1Test, ASecondStartWithACommandHandsItOnElseShowsTheNotice) {
    using kalnor::platform::Summons;
    struct Case {
        std::optional<Summons> asked;
        bool taken;
        QStringList calls;
    };
    const Case cases[] = {
        {Summons::Toggle, true, {"Summon toggle"}},
        {Summons::Show, true, {"Summon show"}},
        {Summons::Show, false, {"Summon show", "MsgBox 既に起動されています"}},
        {std::nullopt, true, {"MsgBox 既に起動されています"}},
    };
    ws.otherCopyRunning = true;
    for (const Case& c : cases) {
        ws.calls.clear();
        ws.summonsTaken = c.taken;
        Form1& f = make(false);
        EXPECT_FALSE(f.Form_Load(c.asked));
        EXPECT_EQ(ws.calls, c.calls);
        EXPECT_FALSE(f.isVisible());
        EXPECT_FALSE(ws.summoned) << "a second copy listens";
    }
}

// Started by --show or --toggle with no copy running, the window shows although it would start in
// the notification area, and listens for later starts.
TEST_F(Form1Test, AStartWithACommandShowsWhateverTheStartInTheTraySays) {
    writeIni("mnu21     =True\r\n");
    Form1& f = make(false);
    ASSERT_TRUE(f.Form_Load(kalnor::platform::Summons::Toggle));
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.mnu21->isChecked());
    EXPECT_TRUE(ws.summoned);
}

// What a summons does to the window: up, active, the keyboard in Text1 with its text selected;
// --toggle on the active window sends it into the notification area, or minimises it where
// there is none.
TEST_F(Form1Test, ASummonsBringsTheWindowUpOrSendsTheActiveOneAway) {
    using kalnor::platform::Summons;
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "with a notification area" : "without one");
        ws.trayAvailable = tray;
        writeIni("mnu21     =True\r\n");
        Form1& f = make();
        ASSERT_TRUE(ws.summoned);
        f.Text1->setText(QStringLiteral("1+2"));
        const auto up = [&] {
            EXPECT_TRUE(f.isVisible());
            EXPECT_FALSE(f.isMinimized());
            EXPECT_EQ(ws.calls.last(), QStringLiteral("AppActivate 数式電卓  【かるのる】"));
            EXPECT_EQ(f.focusWidget(), f.Text1);
            EXPECT_EQ(f.Text1->selectedText(), QStringLiteral("1+2"));
        };
        ws.summoned(Summons::Toggle); // hidden in the notification area, or shown: up
        up();
        activate();
        ws.summoned(Summons::Show); // active: stays
        up();
        ws.calls.clear();
        ws.summoned(Summons::Toggle); // active: away, into the area with its icon, or minimised
        if (tray) {
            EXPECT_FALSE(f.isVisible());
            EXPECT_EQ(ws.calls, (QStringList{"NIM_ADD"}));
        } else {
            EXPECT_TRUE(f.isVisible());
            EXPECT_TRUE(f.isMinimized());
        }
        ws.summoned(Summons::Toggle); // away: up again
        up();
    }
}

TEST_F(Form1Test, StartHiddenLeavesOnlyTheIconAndALeftClickBringsItBack) {
    writeIni("mnu21     =True\r\n");
    Form1& f = make();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(ws.trayShown);
    // The icon's messages arrive as mouse moves on picRespond, x being the message.
    QMouseEvent move(QEvent::MouseMove, QPointF(kalnor::platform::WM_MOUSEMOVE, 0), QPointF(),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.picRespond, &move);
    EXPECT_FALSE(f.isVisible());
    QMouseEvent click(QEvent::MouseMove, QPointF(kalnor::platform::WM_LBUTTONDOWN, 0), QPointF(),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.picRespond, &click);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(ws.calls.last(), QStringLiteral("AppActivate 数式電卓  【かるのる】"));
    QMouseEvent rightClick(QEvent::MouseMove, QPointF(kalnor::platform::WM_RBUTTONDOWN, 0),
                           QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.picRespond, &rightClick);
    ASSERT_NE(f.mnuPopup1, nullptr);
    EXPECT_TRUE(f.mnuPopup1->isVisible());
    f.mnuPopup1->hide();
}

TEST_F(Form1Test, WithoutANotificationAreaTheWindowNeverHides) {
    ws.trayAvailable = false;
    // Both hiding options are switched on. Without a notification area a hidden window could not
    // be brought back, so start-up shows it and the menu's exit ends the program instead of hiding
    // it.
    writeIni("mnu21     =True\r\nmnu22     =True\r\n");
    Form1& f = make();
    EXPECT_TRUE(f.isVisible());
    f.mnu11->trigger();
    EXPECT_EQ(ws.ended, 1);
    EXPECT_EQ(ws.calls.last(), QStringLiteral("End"));
    EXPECT_TRUE(iniExists());
}

TEST_F(Form1Test, CloseWritesTheSettingsThenHidesOrEnds) {
    struct Row {
        bool resident;
        bool viaMenu;
    };
    for (const Row r : {Row{false, false}, Row{false, true}, Row{true, false}, Row{true, true}}) {
        SCOPED_TRACE(testing::Message() << r.resident << r.viaMenu);
        // Removing the file makes sure that the settings found later were written by this row's
        // close and not by the one before.
        QFile::remove(dir.filePath(QStringLiteral("kalnor.ini")));
        ws.calls.clear();
        ws.ended = 0;
        Form1& f = make();
        f.mnu22->setChecked(r.resident);
        f.mnu24->setChecked(true);
        // Start-up adds the icon and places the window. Those calls are dropped so that the lists
        // below hold what closing does.
        ws.calls.clear();
        if (r.viaMenu)
            f.mnu11->trigger();
        else
            f.close();
        EXPECT_TRUE(readIni().contains("mnu22     =" + QByteArray(r.resident ? "True" : "False")));
        EXPECT_TRUE(readIni().contains("mnu24     =True"));
        if (r.resident) {
            // A resident close sends NIM_ADD although start-up has sent it already, so the icon is
            // there even if it was removed in between.
            EXPECT_EQ(ws.calls, (QStringList{"NIM_ADD"}));
            EXPECT_FALSE(f.isVisible());
            EXPECT_EQ(ws.ended, 0);
        } else {
            // The icon is deleted before End, since End stops the program at once and leaves no
            // later chance to do it.
            EXPECT_EQ(ws.calls, (QStringList{"NIM_DELETE", "End"}));
        }
    }
}

TEST_F(Form1Test, SessionEndWritesTheSettingsAndEndsEvenWhenResident) {
    Form1& f = make();
    f.mnu22->setChecked(true);
    ws.calls.clear();
    f.SessionEnding();
    EXPECT_TRUE(iniExists());
    // The session is ending, so the resident option must not keep the program alive by hiding it.
    // The settings are written, and End is the sole desktop call.
    EXPECT_EQ(ws.calls, (QStringList{"End"}));
}

TEST_F(Form1Test, RemovingTheIconEndsOnlyAHiddenProgram) {
    Form1& f = make();
    ws.calls.clear();
    f.mnu12->trigger();
    EXPECT_EQ(ws.calls, (QStringList{"NIM_DELETE"}));
    EXPECT_TRUE(f.isVisible());
    // With the window still visible, removing the icon is no exit, so the settings are not written
    // yet.
    EXPECT_FALSE(iniExists());
    // Without an icon, a resident close brings the icon back and hides.
    f.mnu22->setChecked(true);
    // Hiding needs an icon to come back from, so the close adds the one that was just removed.
    f.close();
    EXPECT_TRUE(ws.trayShown);
    EXPECT_FALSE(f.isVisible());
    ws.calls.clear();
    // The window is hidden now, and without its icon it would be out of reach. The same menu entry
    // therefore saves the settings and ends the program.
    f.mnu12->trigger();
    EXPECT_EQ(ws.calls, (QStringList{"NIM_DELETE", "End"}));
    EXPECT_TRUE(iniExists());
}

// --- Idle: the tick, the date, the caret -----------------------------------------------------

TEST_F(Form1Test, TimerRunsOnlyWhileAnErrorMayNeedShowing) {
    Form1& f = make();
    const QString error = QStringLiteral("Error       ");
    EXPECT_FALSE(f.Timer1->isActive()); // nothing to show: nothing ticks
    // This leaves 1 in the result box, the same text as the partial value of 1/0. The timer must
    // then start even though the shown text does not change.
    enter(QStringLiteral("0+1"));
    EXPECT_FALSE(f.Timer1->isActive());

    // A fault: the partial value (here the text already shown, so only its colour changes), then
    // within one tick the error text in blue.
    EXPECT_EQ(enter(QStringLiteral("1/0")), QStringLiteral("1"));
    EXPECT_TRUE(f.Timer1->isActive());
    // qWaitFor() runs the event loop, so here the real timer fires. The limit of 1000 ms is far
    // above its 50 ms and just bounds a failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.Text2->text() == error; }, 1000));
    EXPECT_EQ(resultColour(), kBlue);
    EXPECT_FALSE(f.Timer1->isActive()); // the error text stands

    // AC writes 0 over it; the next tick shows the error again, then rests.
    QTest::mouseClick(f.Command2, Qt::LeftButton);
    EXPECT_EQ(f.Text2->text(), QStringLiteral("0"));
    EXPECT_TRUE(f.Timer1->isActive());
    // Calling the handler must also stop the timer once the error text stands again, as the check
    // below shows.
    f.Timer1_Timer();
    EXPECT_EQ(f.Text2->text(), error);
    EXPECT_EQ(resultColour(), kBlue);
    EXPECT_FALSE(f.Timer1->isActive());

    // Anything else written over the standing error is replaced as well.
    f.Text2->setText(QStringLiteral("0hello"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.Text2->text() == error; }, 1000));

    // Escape clears it for good.
    QTest::keyClick(f.Text1, Qt::Key_Escape);
    EXPECT_EQ(f.Text2->text(), QStringLiteral("0"));
    EXPECT_FALSE(f.Timer1->isActive());

    // Hidden, nothing ticks, whatever is written.
    enter(QStringLiteral("1/0"));
    f.hide();
    EXPECT_FALSE(f.Timer1->isActive());
    // Writing to the box starts the timer while the window is visible. In a hidden one nobody
    // could see the change, so it has to stay at rest.
    f.Text2->setText(QStringLiteral("2"));
    EXPECT_FALSE(f.Timer1->isActive());
    // Shown again, the error shows at once.
    f.show();
    // Read straight after show() and without a wait, so the error comes from the showing itself
    // and not from a tick.
    EXPECT_EQ(f.Text2->text(), error);
    EXPECT_FALSE(f.Timer1->isActive());
}

namespace {

// Palette changes of a widget.
class WriteCount : public QObject {
public:
    // Qt drops an event filter when its object is destroyed, so a counter can be a local variable
    // that goes before the widget it watches.
    explicit WriteCount(QWidget* w) { w->installEventFilter(this); }
    int palettes = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::PaletteChange)
            ++palettes;
        // Returning false passes the event on, so counting does not change how the widget behaves.
        return false;
    }
};

} // namespace

TEST_F(Form1Test, StandingErrorWritesTheResultBoxOnlyWhenItChanges) {
    Form1& f = make();
    enter(QStringLiteral("1/0"));
    f.Timer1_Timer();
    ASSERT_EQ(f.Text2->text(), QStringLiteral("Error       "));
    {
        AccessibleEvents a11y;
        // Qt sends accessibility events only while accessibility is active. Without this check a
        // count of zero below could mean that nothing was listening.
        ASSERT_TRUE(QAccessible::isActive());
        // Any event about the result box, whatever its kind.
        auto events = [&] {
            return std::count_if(
                a11y.events.cbegin(), a11y.events.cend(),
                [&](const AccessibleEvents::Event& e) { return e.object == f.Text2; });
        };
        WriteCount writes(f.Text2);
        // The error text and its colour already stand, so five more ticks must not write either
        // again; a screen reader would hear each rewrite as news.
        for (int tick = 0; tick < 5; ++tick)
            f.Timer1_Timer();
        EXPECT_EQ(events(), 0);
        EXPECT_EQ(writes.palettes, 0);
        EXPECT_EQ(f.Text2->text(), QStringLiteral("Error       "));
        EXPECT_EQ(resultColour(), kBlue);

        // A real change is written, and announced.
        QTest::mouseClick(f.Command2, Qt::LeftButton);
        // AC causes events of its own by writing 0. The count is taken after them, so the increase
        // that follows belongs to the tick.
        const auto afterClear = events();
        f.Timer1_Timer();
        EXPECT_GT(events(), afterClear);
        EXPECT_EQ(f.Text2->text(), QStringLiteral("Error       "));
        EXPECT_EQ(resultColour(), kBlue);
    }
}

TEST_F(Form1Test, DateIsCheckedWhenTheWatchFiresAndWhenShownOrActivated) {
    Form1& f = make();
    EXPECT_EQ(f.Label2->text(), QStringLiteral("26/12/20 日曜日"));
    EXPECT_TRUE(partOf<kalnor::platform::DateWatch>(f)->isActive());

    // Midnight, a clock or zone change, a resume: the watch fires and the date follows.
    today = {2026, 12, 21, 0, 0, 0};
    emit partOf<kalnor::platform::DateWatch>(f)->DateMayHaveChanged();
    EXPECT_EQ(f.Label2->text(), QStringLiteral("26/12/21 月曜日"));

    // Hidden, nothing is watched; shown again, today's date at once.
    f.hide();
    EXPECT_FALSE(partOf<kalnor::platform::DateWatch>(f)->isActive());
    today = {2027, 1, 6, 8, 0, 0};
    f.show();
    EXPECT_TRUE(partOf<kalnor::platform::DateWatch>(f)->isActive());
    EXPECT_EQ(f.Label2->text(), QStringLiteral("27/01/06 水曜日"));

    // Activated after a while, the date is checked as well.
    today = {2027, 1, 7, 8, 0, 0};
    activate();
    EXPECT_EQ(f.Label2->text(), QStringLiteral("27/01/07 木曜日"));
}

TEST_F(Form1Test, TheExpressionBoxCaretRestsWithoutInputAndBlinksAgainOnAKey) {
    QStyleHints* hints = QGuiApplication::styleHints();
    const int desktopFlashTime = hints->cursorFlashTime();
    hints->setCursorFlashTime(200);
    {
        Form1& f = make(true, std::chrono::milliseconds(300));
        activate();
        f.Text1->setFocus();
        EXPECT_FALSE(partOf<kalnor::platform::CaretRest>(f)->isResting());
        EXPECT_EQ(hints->cursorFlashTime(), 200);
        // The steady caret is the application's flash time of 0.
        EXPECT_TRUE(QTest::qWaitFor([&] { return hints->cursorFlashTime() == 0; }, 5'000));
        EXPECT_TRUE(partOf<kalnor::platform::CaretRest>(f)->isResting());
        QTest::keyClick(f.Text1, Qt::Key_1);
        EXPECT_FALSE(partOf<kalnor::platform::CaretRest>(f)->isResting());
        EXPECT_EQ(hints->cursorFlashTime(), 200);
        EXPECT_EQ(f.Text1->text(), QStringLiteral("1"));
    }
    hints->setCursorFlashTime(desktopFlashTime);
}

TEST_F(Form1Test, SettingsRoundTripThroughTheWindow) {
    {
        // The inner block ends the reference f before the second make() destroys the window it
        // refers to.
        Form1& f = make();
        // The arguments are left, then top, while the file lists Top first: 1500 is written as
        // Left and 2250 as Top, and they come back as (100, 150) pixels.
        f.MoveTwips(1500, 2250);
        for (QAction* a : {f.mnu22, f.mnu25})
            a->setChecked(true);
        f.IniWrite();
    }
    EXPECT_EQ(readIni(), QByteArray("Top       =2250\r\nLeft      =1500\r\nmnu21     =False\r\n"
                                    "mnu22     =True\r\nmnu23     =False\r\nmnu24     =False\r\n"
                                    "mnu25     =True\r\n"));
    Form1& g = make();
    EXPECT_EQ(g.pos(), QPoint(100, 150));
    EXPECT_TRUE(g.mnu22->isChecked());
    EXPECT_TRUE(g.mnu25->isChecked());
    EXPECT_FALSE(g.mnu21->isChecked());
}

// A change of an option or of the position reaches the file once it has rested for a moment,
// so an abrupt end loses nothing; while nothing changes, nothing is written or waits.
TEST_F(Form1Test, AChangeIsSavedOnceItRestsAndNothingWaitsMeanwhile) {
    // Not as the program writes it: any write would show as a byte-identical rewrite failing.
    const QByteArray saved("Top=2250\nLeft      =1500\nmnu22     =True\n");
    writeIni(saved);
    Form1& f = make();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const auto saveWaits = [&f] { return partOf<kalnor::SettingsSaver>(f)->isWaiting(); };
    const auto fileSays = [this](const char* line) {
        return QTest::qWaitFor([&] { return readIni().contains(line); }, 5000);
    };
    QCoreApplication::processEvents();
    EXPECT_FALSE(saveWaits());
    EXPECT_EQ(readIni(), saved);

    // An option toggled and back again is no change.
    f.mnu24->setChecked(true);
    f.mnu24->setChecked(false);
    EXPECT_FALSE(saveWaits());

    f.mnu24->setChecked(true);
    EXPECT_TRUE(saveWaits());
    EXPECT_TRUE(fileSays("mnu24     =True"));
    EXPECT_FALSE(saveWaits());
    // Switched off again, it differs from what the file now holds.
    f.mnu24->setChecked(false);
    EXPECT_TRUE(saveWaits());
    EXPECT_TRUE(fileSays("mnu24     =False"));
    EXPECT_FALSE(saveWaits());

    // A move in steps is saved where it ends.
    for (int left = 1515; left <= 3000; left += 15)
        f.MoveTwips(left, 2250);
    EXPECT_TRUE(fileSays("Left      =3000\r\n"));
    const QByteArray once = readIni();
    EXPECT_TRUE(once.contains("mnu22     =True") && once.contains("mnu24     =False"));
    EXPECT_FALSE(saveWaits());
}

// --- Where the settings live --------------------------------------------------------------------

class Form1PlaceTest : public Form1Test {
protected:
    // The two places a settings file can live: beside the program in bin, or in the user's own
    // folder under config.
    QString beside() const { return dir.filePath(QStringLiteral("bin/kalnor.ini")); }
    QString perUser() const { return dir.filePath(QStringLiteral("config/kalnor.ini")); }
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Creates the folders on the way, then replaces the file. An ASSERT that fails here leaves
    // this helper, not the test.
    static void put(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The base class sets up the folder and the per-user path and has to run first. The program
    // then moves into a bin folder of its own, so a test can take away that folder's rights
    // without touching the temporary folder around it.
    void SetUp() override {
        Form1Test::SetUp();
        ws.appPath = dir.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(ws.appPath));
    }
    // A test may leave bin read-only. Without the rights given back, the temporary folder could
    // not be emptied and removed.
    void TearDown() override {
        QFile::setPermissions(ws.appPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Starts, turns pseudo NumLock on and closes: the settings are written.
    void startChangeAndClose() {
        Form1& f = make();
        f.mnu24->setChecked(true);
        f.close();
    }
};

TEST_F(Form1PlaceTest, InstalledCopyNeverWritesBesideItself) {
    // Beside the installed help page, in a folder root could write.
    put(dir.filePath(QStringLiteral("share/kalnor/kalnor.html")), "<html/>");
    // The bin folder is writable here, so it is the help page in share/kalnor that keeps the
    // settings from being written beside the program, not a lack of rights.
    startChangeAndClose();
    EXPECT_FALSE(QFile::exists(beside()));
    EXPECT_TRUE(bytesOf(perUser()).contains("mnu24     =True"));
    Form1& g = make();
    EXPECT_TRUE(g.mnu24->isChecked());
}

TEST_F(Form1PlaceTest, AFileThisUserCannotWriteIsReadAndTheNextSaveGoesToTheUsersOwn) {
    const QByteArray old = "Top       =1500\r\nLeft      =3000\r\nmnu23     =True\r\n";
    struct Row {
        const char* what;
        std::function<void(const QString&)> block;
    };
    const Row rows[] = {
        {"read-only folder",
         [&](const QString& path) {
             put(path, old);
             QFile::setPermissions(QFileInfo(path).path(), QFile::ReadOwner | QFile::ExeOwner);
         }},
        {"read-only file",
         [&](const QString& path) {
             put(path, old);
             QFile::setPermissions(path, QFile::ReadOwner);
         }},
        {"a folder of that name", [](const QString& path) { QDir().mkpath(path); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The user's file from the previous row would be the one read, so it has to go before the
        // next row starts.
        QDir(dir.filePath(QStringLiteral("config"))).removeRecursively();
        // The rights come back before the removal, because files in a read-only folder cannot be
        // deleted.
        QFile::setPermissions(ws.appPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(ws.appPath).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(ws.appPath));
        r.block(beside());
        // Empty when a folder has the file's name, since a folder cannot be opened as a file. The
        // checks on settings read at start are then skipped.
        const QByteArray before = bytesOf(beside());
        {
            Form1& f = make();
            if (!before.isEmpty()) {
                EXPECT_TRUE(f.mnu23->isChecked());
                EXPECT_EQ(f.pos(), QPoint(200, 100));
            }
            f.mnu24->setChecked(true);
            f.close();
        }
        // The file beside the program must stay as it was, byte for byte, though its settings were
        // read and then changed.
        EXPECT_EQ(bytesOf(beside()), before);
        EXPECT_TRUE(bytesOf(perUser()).contains("mnu24     =True"));
        // From then on the user's own file is the one read.
        Form1& g = make();
        EXPECT_TRUE(g.mnu24->isChecked());
    }
}

TEST_F(Form1PlaceTest, AFailedSaveSaysSoOnStderr) {
    // Nowhere to write: the folder read-only, and a file where the user's folder should be.
    QFile::setPermissions(ws.appPath, QFile::ReadOwner | QFile::ExeOwner);
    // A plain file named config stands where the folder would have to be created, so the second
    // place fails as well.
    put(dir.filePath(QStringLiteral("config")), "not a folder");
    QTemporaryFile err;
    ASSERT_TRUE(err.open());
    Form1& f = make();
    std::fflush(stderr);
    // The descriptor itself is redirected and not a stream object, so the message is caught
    // whichever way it is written to stderr. The copy kept here restores it.
    const int saved = dup(2);
    dup2(err.handle(), 2);
    f.IniWrite();
    // Buffered text must reach the file before the descriptor is switched back. The flush before
    // the redirection likewise keeps earlier output out of it.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // The duplicated descriptor shares its file position, which now stands behind the message, so
    // reading has to start again from the beginning.
    err.seek(0);
    EXPECT_EQ(QString::fromLocal8Bit(err.readAll()),
              QStringLiteral("kalnor: 設定を保存できません: ") + perUser() + "\n");
}

// Saved nowhere: the folder beside the program and the user's folder both taken by entries of the
// wrong kind, on every system. The user is told once, when a save the user brought about fails
// (a change that rested, a close), never while the session saves or ends.
TEST_F(Form1PlaceTest, SavedNowhereTheUserIsToldOnceInJapanese) {
    // The own file was found unwritable at start: only the user's was tried.
    const QString notice = QStringLiteral("MsgBox ") + kalnor::kSettingsNotSaved.arg(perUser());
    const auto told = [&] { return ws.calls.count(notice); };
    const auto blockBoth = [&] {
        QDir(ws.appPath).removeRecursively();
        QDir(dir.filePath(QStringLiteral("config"))).removeRecursively();
        QFile::remove(dir.filePath(QStringLiteral("config")));
        ASSERT_TRUE(QDir().mkpath(beside()));
        put(dir.filePath(QStringLiteral("config")), "not a folder");
        ws.calls.clear();
    };
    {
        SCOPED_TRACE("a change that rests, another, then the close");
        blockBoth();
        Form1& f = make();
        const auto saveWaits = [&f] { return partOf<kalnor::SettingsSaver>(f)->isWaiting(); };
        f.mnu24->setChecked(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return told() > 0; }, 5000));
        EXPECT_EQ(told(), 1);
        f.mnu25->setChecked(true);
        ASSERT_TRUE(saveWaits());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !saveWaits(); }, 5000));
        f.close();
        EXPECT_EQ(told(), 1) << ws.calls.join(u'|').toStdString();
    }
    {
        SCOPED_TRACE("the session's save, then its end");
        blockBoth();
        Form1& f = make();
        f.IniWrite(); // as the session manager's save calls it
        f.SessionEnding();
        EXPECT_EQ(told(), 0);
        EXPECT_EQ(ws.ended, 2);
    }
    {
        SCOPED_TRACE("a close with nothing changed");
        blockBoth();
        Form1& f = make();
        f.close();
        EXPECT_EQ(told(), 1);
    }
}

TEST_F(Form1PlaceTest, LeftoversOfAKilledWriteGoBeforeTheNextWhileHoldingTheLock) {
    put(beside(), "mnu24     =True\r\n");
    const QStringList leftovers = {"kalnor.ini.Ab12Cd", "kalnor.ini.zz99ZZ"};
    const auto names = [&] {
        // Hidden files are listed too, so a leftover beginning with a point would not be missed.
        // Sorting by name makes the list comparable.
        return QDir(ws.appPath).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    };
    for (const QString& name : leftovers)
        put(QDir(ws.appPath).filePath(name), "Top       =1");
    // Without the lock another copy's write may be in progress: nothing is touched.
    ws.holdsLock = false;
    make().IniWrite();
    // The save has run and the leftovers are still there: a copy that does not hold the lock
    // cannot know whether another one is still writing them.
    EXPECT_EQ(names(), (QStringList{"kalnor.ini", "kalnor.ini.Ab12Cd", "kalnor.ini.zz99ZZ"}));
    ws.holdsLock = true;
    Form1& f = make();
    EXPECT_TRUE(f.mnu24->isChecked());
    // The start leaves them; the write that would replace the file takes them away.
    EXPECT_EQ(names(), (QStringList{"kalnor.ini", "kalnor.ini.Ab12Cd", "kalnor.ini.zz99ZZ"}));
    f.IniWrite();
    EXPECT_EQ(names(), QStringList{"kalnor.ini"});
    EXPECT_TRUE(f.mnu24->isChecked());
}

TEST_F(Form1Test, PositionBeyondAnyIntIsCentred) {
    // 2147483648 and -2147483649 lie one step outside the range of an int on either side. The
    // others are far outside, where a plain conversion from floating point would be undefined.
    for (const char* value : {"1e30", "2147483648", "-2147483649", "3.4E+38", "-3.4E+38"}) {
        SCOPED_TRACE(value);
        // One key gets the bad value and the other a good 15. Both coordinates must still come out
        // centred, so one unusable value discards the pair.
        for (const char* key : {"Top       =", "Left      ="}) {
            writeIni(
                QByteArray(key) + value + "\r\n" +
                (QByteArray(key).startsWith("Top") ? "Left      =15\r\n" : "Top       =15\r\n"));
            Form1& f = make();
            const QRect screen = f.screen()->geometry();
            // The same whole-number steps as the program's centring, in twips. The 800 below is
            // half the fixed height.
            const int centredLeft = screen.width() * 15 / 2 - f.WidthTwips() / 2;
            const int centredTop = screen.height() * 15 / 2 - 800;
            EXPECT_NEAR(f.LeftTwips(), centredLeft, 15);
            EXPECT_NEAR(f.TopTwips(), centredTop, 15);
        }
    }
}

TEST_F(Form1Test, SavedPositionIsMovedJustFarEnoughForTheWholeWindowToShow) {
    // Left=-45, Top=-450 twips is what a Wayland session used to save: (-3, -30) px.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // An axis is corrected just when it sticks out: Left=-300 is -20 pixels and becomes 0, while
    // Top=300 stays at 20. The last row starts 100 pixels from the right edge and 10 from the
    // bottom, less than the window needs either way, so it is pushed back until its corner meets
    // the screen's.
    const struct {
        QByteArray ini;
        std::optional<QPoint> expected; // pixels; none: at the screen's bottom right
    } rows[] = {
        {"Top       =-450\r\nLeft      =-45\r\n", QPoint(0, 0)},
        {"Top       =300\r\nLeft      =-300\r\n", QPoint(0, 20)},
        {"Top       =15\r\nLeft      =30\r\n", QPoint(2, 1)}, // already whole: unchanged
        {"Top       =" + QByteArray::number((screen.height() - 10) * 15) +
             "\r\nLeft      =" + QByteArray::number((screen.width() - 100) * 15) + "\r\n",
         std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.ini.constData());
        writeIni(r.ini);
        Form1& f = make();
        // The outer size from the counted frame, cut to whole pixels: 1600 twips are 106 pixels
        // high. Qt's own frame size is not used, as it depends on the platform.
        const QRect frame(f.pos(), QSize(f.WidthTwips() / 15, f.HeightTwips() / 15));
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << ',' << frame.y();
        if (r.expected)
            EXPECT_EQ(f.pos(), *r.expected);
        else
            EXPECT_EQ(frame.bottomRight(), screen.bottomRight());
    }
}

TEST_F(Form1Test, WhereNoPositionIsReportedTheOneReadAtStartIsKept) {
    writeIni("Top       =1500\r\nLeft      =3000\r\n");
    ws.reportsPosition = false;
    Form1& f = make();
    f.move(-3, -30); // what such a platform makes up
    f.mnu25->setChecked(true);
    f.IniWrite();
    // The made-up position is ignored in favour of the one read at start, while the changed option
    // is still saved.
    EXPECT_TRUE(readIni().startsWith("Top       =1500\r\nLeft      =3000\r\n"));
    EXPECT_TRUE(readIni().contains("mnu25     =True"));
    // Where it is reported, the window's place is saved.
    ws.reportsPosition = true;
    // make() builds a new window from the file just written and destroys the old one, so form is
    // used from here on instead of f.
    make().move(100, 50);
    form->IniWrite();
    // 50 pixels down are 750 twips and 100 across are 1500: now the real place replaces the one
    // read from the file.
    EXPECT_TRUE(readIni().startsWith("Top       =750\r\nLeft      =1500\r\n"));
}

// Where a window can neither place itself nor stay in front (Wayland), 常に前面に表示 says so where
// it is chosen, instead of a check mark that does nothing; the saved choice is kept for a desktop
// where it works.
TEST_F(Form1Test, WhereTheWindowCannotStayInFrontTheOptionSaysSo) {
    writeIni("Top       =1500\r\nLeft      =3000\r\nmnu21     =False\r\nmnu22     =False\r\n"
             "mnu23     =True\r\n");
    ws.reportsPosition = false;
    Form1& f = make();
    ASSERT_TRUE(ws.trayMenu);
    ws.trayMenu();
    EXPECT_FALSE(f.mnu23->isEnabled());
    EXPECT_TRUE(f.mnu23->isChecked());
    EXPECT_TRUE(f.mnu23->toolTip().contains(QStringLiteral("Wayland")))
        << f.mnu23->toolTip().toStdString();
    EXPECT_EQ(f.mnu23->statusTip(), f.mnu23->toolTip());
    EXPECT_TRUE(f.mnu2->toolTipsVisible());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.mnu23)->text(QAccessible::Description),
              f.mnu23->toolTip());
    for (QAction* other : {f.mnu21, f.mnu22, f.mnu24, f.mnu25})
        EXPECT_TRUE(other->isEnabled());
    f.IniWrite();
    EXPECT_TRUE(readIni().contains("mnu23     =True"));
    // Where it works, nothing is said.
    ws.reportsPosition = true;
    Form1& x11 = make();
    EXPECT_TRUE(x11.mnu23->isEnabled());
    EXPECT_EQ(x11.mnu23->statusTip(), QString());
}

} // namespace
