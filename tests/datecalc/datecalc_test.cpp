/*
 * Checks a date picker wrapper, first alone in a host frame and then as a pair in a dialog that
 * counts the days between two dates. Both fixtures hand over a clock that returns a chosen time,
 * so the expected texts can be written out in full. The picker tests create a control in the host
 * and compare the wrapper's answers with the Qt widget inside it and with the replies to window
 * messages. The dialog tests change a picker and then let the event loop run, because the labels
 * follow on a timer and not within the setter.
 */
#include "datecalc/cdatetimepicker.h"
#include "datecalc/hizukeform.h"

#include "platform/winapi/commoncontrols.h"
#include "platform/winapi/twips.h"

#include "accessibleevents.h"
#include "tests/common/svgrenderer.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTimeEdit>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using kalnor::cDateTimePicker;
using kalnor::HizukeForm;
using kalnor::platform::DateTime;

namespace kalnor::platform {
// Must stand in the namespace of DateTime: GoogleTest finds PrintTo by argument-dependent lookup,
// and a failed comparison would otherwise print raw bytes. Numbers are not padded, so kNow prints
// as 2026/12/20 18:30:5.
void PrintTo(const DateTime& d, std::ostream* os) {
    *os << d.Year << '/' << d.Month << '/' << d.Day << ' ' << d.Hour << ':' << d.Minute << ':'
        << d.Second;
}
} // namespace kalnor::platform

namespace {

// Checks nothing, so a test can also build a date that does not exist, such as D(2023, 2, 29).
// Without a time it means midnight.
DateTime D(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    return {y, m, d, h, mi, s};
}

QString U(const char* s) {
    return QString::fromUtf8(s);
}

// A Sunday in Reiwa 8 (2026 - 2018). The one-digit second shows that the time style pads it, as
// 18:30:05.
const DateTime kNow = D(2026, 12, 20, 18, 30, 5);

// A picker in a host box, driven through the wrapper; the host is a top-level widget of its own.
class Picker : public testing::Test {
protected:
    // The height of 17 is only a start: Create fits the host to one line of this font plus 8.
    void SetUp() override {
        host->setGeometry(10, 10, 185, 17);
        host->setFont(QFont(QStringLiteral("IPAGothic"), 9));
    }

    // Style and host are set before Create, which builds the control from them. A test may call
    // this repeatedly; each call replaces the control of the call before.
    void make(std::int16_t style = 0) {
        picker.setStyle(style);
        picker.setPictureBox(host.get());
        picker.Create();
    }

    QList<QDateTimeEdit*> controls() const { return host->findChildren<QDateTimeEdit*>(); }
    // Null when no control was created, and shown() dereferences the result, so tests assert that
    // a control exists where that is in doubt.
    QDateTimeEdit* control() const { return host->findChild<QDateTimeEdit*>(); }
    QString shown() const { return control()->findChild<QLineEdit*>()->text(); }

    // Asks the control itself which bounds are set: 0 for none, GDTR_MIN, GDTR_MAX, or both
    // combined. The bounds written to the array are dropped, as the tests read those through the
    // wrapper.
    kalnor::platform::LRESULT rangeFlags() {
        kalnor::platform::SYSTEMTIME range[2]{};
        return kalnor::platform::SendMessageA(picker.hWnd(), kalnor::platform::DTM_GETRANGE, 0,
                                              reinterpret_cast<kalnor::platform::LPARAM>(range));
    }

    std::unique_ptr<QFrame> host = std::make_unique<QFrame>();
    // Declared after the host so that it is destroyed first: the wrapper takes its control down
    // while the host that contains it still exists.
    cDateTimePicker picker{[] { return kNow; }};
};

TEST_F(Picker, StylesChooseTheKindOfPicker) {
    // Styles 0 and 2 show the same long date, and 1 and 3 the same short one; the members of each
    // pair differ in the drop-down calendar. Style 4 shows only the time.
    const struct {
        std::int16_t style;
        const char* shown;
        bool calendar;
    } cases[] = {
        {0, "2026年12月20日", true}, {1, "2026/12/20", true}, {2, "2026年12月20日", false},
        {3, "2026/12/20", false},    {4, "18:30:05", false},
    };
    for (const auto& c : cases) {
        make(c.style);
        ASSERT_TRUE(kalnor::platform::IsWindow(picker.hWnd())) << c.style;
        ASSERT_EQ(controls().size(), 1) << c.style; // each Create replaces the control before
        EXPECT_EQ(shown(), U(c.shown)) << c.style;
        EXPECT_EQ(control()->calendarPopup(), c.calendar) << c.style;
        // The value keeps date and time whole, even where the style shows only one of them.
        EXPECT_EQ(picker.Value(), kNow) << c.style;
    }
}

TEST_F(Picker, StyleOutsideTheTableCreatesNothing) {
    EXPECT_EQ(picker.hWnd(), 0);
    // Values on both sides of the table, which runs from 0 to 4. Each starts from a working
    // control, so the test also sees that a refused style does not leave the former control
    // behind.
    for (std::int16_t style : {7, 5, -1}) {
        make(0);
        const kalnor::platform::HWND old = picker.hWnd();
        make(style);
        EXPECT_EQ(picker.hWnd(), 0) << style;
        EXPECT_FALSE(kalnor::platform::IsWindow(old)) << style; // the old control went first
        EXPECT_TRUE(controls().isEmpty()) << style;
    }
}

TEST_F(Picker, CreateTwiceLeavesOneControl) {
    make();
    const kalnor::platform::HWND first = picker.hWnd();
    picker.Create();
    // The handle has to be a new one; if the old number were reused, the IsWindow check below
    // could not tell the two controls apart.
    EXPECT_NE(picker.hWnd(), first);
    EXPECT_FALSE(kalnor::platform::IsWindow(first));
    EXPECT_EQ(controls().size(), 1);
}

TEST_F(Picker, HostFitsOneLineAndTheControlFillsIt) {
    make();
    EXPECT_EQ(host->frameShape(), QFrame::NoFrame);
    // The expected height comes from the font in use, not from a fixed number, so the test holds
    // with whatever font the machine substitutes.
    const int line = host->fontMetrics().size(Qt::TextSingleLine, QStringLiteral("|")).height();
    EXPECT_EQ(host->geometry(), QRect(10, 10, 185, line + 8));
    EXPECT_EQ(control()->geometry(), QRect(0, 0, 185, line + 8));

    const int tpp = kalnor::platform::TwipsPerPixelX(host.get());
    // One twip short of 151 pixels. At 15 twips per pixel that is 2264, which is cut to 150 pixels
    // and reads back as 2250.
    picker.setWidth(150 * tpp + tpp - 1); // whole pixels only
    picker.setHeight(30 * tpp);
    EXPECT_EQ(picker.Width(), 150 * tpp);
    EXPECT_EQ(picker.Height(), 30 * tpp);
    EXPECT_EQ(control()->geometry(), QRect(0, 0, 150, 30));

    picker.setLeft(40 * tpp);
    picker.setTop(7 * tpp);
    EXPECT_EQ(picker.Left(), 40 * tpp);
    EXPECT_EQ(picker.Top(), 7 * tpp);
    // Position belongs to the host; the control stays in its corner and moves along with it.
    EXPECT_EQ(host->pos(), QPoint(40, 7));
    EXPECT_EQ(control()->pos(), QPoint(0, 0));
}

TEST_F(Picker, NewPickerShowsNowToTheSecond) {
    cDateTimePicker systemPicker; // the system's clock
    systemPicker.setPictureBox(host.get());
    // A running clock gives no exact value to expect, so the picker's time must lie between a
    // reading before Create and one after it. All three may be equal.
    const DateTime before = kalnor::platform::SystemNow();
    systemPicker.Create();
    const DateTime value = systemPicker.Value();
    const DateTime after = kalnor::platform::SystemNow();
    EXPECT_LE(before, value);
    EXPECT_LE(value, after);
}

TEST_F(Picker, ValueRoundTrips) {
    make();
    // A plain time, a leap day in its last second, and the first day that a SYSTEMTIME can hold.
    // The last entry matters below: it is the value that must survive the refused date.
    for (const DateTime& d :
         {D(1996, 9, 16, 14, 0, 0), D(2024, 2, 29, 23, 59, 59), D(1601, 1, 1)}) {
        picker.setValue(d);
        EXPECT_EQ(picker.Value(), d);
    }
    picker.setValue(D(2023, 2, 29)); // no date: the control keeps its value
    EXPECT_EQ(picker.Value(), D(1601, 1, 1));
}

TEST_F(Picker, WritingOneBoundKeepsTheOther) {
    make();
    EXPECT_EQ(rangeFlags(), 0);
    EXPECT_EQ(picker.Min(), DateTime{}); // an unset bound reads as the all-zero record

    picker.setMin(D(1996, 9, 16, 14, 0, 0));
    EXPECT_EQ(rangeFlags(), kalnor::platform::GDTR_MIN);
    EXPECT_EQ(picker.Min(), D(1996, 9, 16, 14, 0, 0));
    EXPECT_EQ(picker.Max(), DateTime{});

    // The control takes both bounds in one message with flags, so a write that passed only its own
    // bound could drop the other. The flags and the untouched bound are therefore checked after
    // each write.
    picker.setMax(D(2030, 1, 1));
    EXPECT_EQ(rangeFlags(), kalnor::platform::GDTR_MIN | kalnor::platform::GDTR_MAX);
    EXPECT_EQ(picker.Min(), D(1996, 9, 16, 14, 0, 0));
    EXPECT_EQ(picker.Max(), D(2030, 1, 1));

    picker.setMin(D(2000, 1, 1));
    EXPECT_EQ(rangeFlags(), kalnor::platform::GDTR_MIN | kalnor::platform::GDTR_MAX);
    EXPECT_EQ(picker.Max(), D(2030, 1, 1));

    // Max alone, on a fresh control.
    picker.Create();
    picker.setMax(D(2030, 1, 1));
    EXPECT_EQ(rangeFlags(), kalnor::platform::GDTR_MAX);
    EXPECT_EQ(picker.Min(), DateTime{});
    // A valid date past the maximum is pulled back to it, unlike a date that does not exist, which
    // leaves the value as it was.
    picker.setValue(D(2031, 5, 5));
    EXPECT_EQ(picker.Value(), D(2030, 1, 1)); // the range holds
}

TEST_F(Picker, ColoursGoToTheirCalendarParts) {
    make();
    using Get = kalnor::platform::COLORREF (cDateTimePicker::*)() const;
    using Set = void (cDateTimePicker::*)(kalnor::platform::COLORREF);
    // A COLORREF holds blue, green and red from the high byte down, so 0x000000FF is red and
    // 0x00FF0000 is blue. The five colours differ, so a mixed-up part cannot pass.
    const struct {
        Get get;
        Set set;
        kalnor::platform::WPARAM part;
        kalnor::platform::COLORREF color;
    } cases[] = {
        {&cDateTimePicker::CalendarForeColor, &cDateTimePicker::setCalendarForeColor,
         kalnor::platform::MCSC_TEXT, 0x000000FF},
        {&cDateTimePicker::CalendarTitleBackColor, &cDateTimePicker::setCalendarTitleBackColor,
         kalnor::platform::MCSC_TITLEBK, 0x00FF0000},
        {&cDateTimePicker::CalendarTitleForeColor, &cDateTimePicker::setCalendarTitleForeColor,
         kalnor::platform::MCSC_TITLETEXT, 0x0000FF00},
        {&cDateTimePicker::CalendarBackColor, &cDateTimePicker::setCalendarBackColor,
         kalnor::platform::MCSC_MONTHBK, 0x00E0E0E0},
        {&cDateTimePicker::CalendarTrailingColor, &cDateTimePicker::setCalendarTrailingColor,
         kalnor::platform::MCSC_TRAILINGTEXT, 0x00808080},
    };
    // All are written before one is read, so a setter that overwrites another's part is noticed.
    for (const auto& c : cases)
        (picker.*c.set)(c.color);
    for (const auto& c : cases) {
        EXPECT_EQ((picker.*c.get)(), c.color) << c.part;
        // Asks the control as well, so a getter that merely repeated a remembered colour would not
        // be enough.
        EXPECT_EQ(kalnor::platform::SendMessageA(picker.hWnd(), kalnor::platform::DTM_GETMCCOLOR,
                                                 c.part, 0),
                  static_cast<kalnor::platform::LRESULT>(c.color))
            << c.part;
    }
}

TEST_F(Picker, DestroyingTheWrapperDestroysItsControlOnly) {
    // Kept outside the block, because the wrapper that could give the handle is gone when it is
    // checked.
    kalnor::platform::HWND h = 0;
    {
        cDateTimePicker scoped{[] { return kNow; }};
        scoped.setPictureBox(host.get());
        scoped.Create();
        h = scoped.hWnd();
        // Without this the check after the block would also pass for a control that was never
        // created.
        ASSERT_TRUE(kalnor::platform::IsWindow(h));
    }
    EXPECT_FALSE(kalnor::platform::IsWindow(h));
    EXPECT_TRUE(controls().isEmpty()); // the host stays
}

TEST_F(Picker, GotFocusGivesTheControlTheKeyboard) {
    make();
    host->show();
    host->activateWindow();
    // Qt gives a widget the keyboard focus only in the active window, so hasFocus() means nothing
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    host->clearFocus();
    picker.GotFocus();
    EXPECT_TRUE(control()->hasFocus());
}

// The dialog with a fixed clock. It deletes itself when closed, so it is held by a QPointer.
class Dialog : public testing::Test {
protected:
    void SetUp() override { open(); }
    // The pointer is null once a closed dialog has deleted itself, and deleting null does nothing,
    // so tests may close the dialog or leave it open.
    void TearDown() override { delete form.data(); }

    // The clock reads the fixture's time at each call, not a copy, so a test can change `now` and
    // open again. The dialog before must be gone by then, as its pointer is overwritten.
    void open() {
        form = new HizukeForm([this] { return now; });
    }

    // Waits (at most 5 s) until the dialog's timer has shown these labels; the checks after it
    // say what differs when it never does.
    void waitForLabels(const char* days, const char* firstEra, const char* secondEra) {
        // Waiting processes events, which lets the dialog's timer fire. The result is dropped on
        // purpose, so callers must check the labels themselves.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                return form->Label3->text() == U(days) && form->Label1[0]->text() == U(firstEra) &&
                       form->Label1[1]->text() == U(secondEra);
            },
            5000));
    }

    DateTime now = kNow;
    QPointer<HizukeForm> form;
};

// The dialog's picture was rendered when the program was built: showing it loads no SVG renderer.
TEST_F(Dialog, ItsPictureNeedsNoSvgRenderer) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.data()));
    const QIcon icon = form->windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 22, 24, 32, 48})
        EXPECT_EQ(icon.pixmap(QSize(size, size)).size(), QSize(size, size)) << size;
    // Looks at the libraries mapped into the whole process, so a test run earlier in the same
    // process that loads the SVG engine would make this fail too.
    EXPECT_FALSE(kalnor::testing::SvgRendererLoaded());
}

TEST_F(Dialog, WindowAndLayout) {
    EXPECT_EQ(form->windowTitle(), U("日付計算"));
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_TRUE(form->isWindow());
    EXPECT_FALSE(form->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);

    // The numbers below rest on this scale: 2985 by 2025 twips are 199 by 135 pixels.
    ASSERT_EQ(kalnor::platform::TwipsPerPixelX(form), 15); // the offscreen screen is 96 dpi
    ASSERT_EQ(kalnor::platform::TwipsPerPixelY(form), 15);
    EXPECT_EQ(form->size(), QSize(199, 135));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());

    // The hosts keep their places and widths; their height is one line of the font plus 8.
    const int line = form->fontMetrics().size(Qt::TextSingleLine, QStringLiteral("|")).height();
    const struct {
        QWidget* w;
        QRect rect;
    } cases[] = {
        {form->picDate, {8, 8, 185, line + 8}},   {form->Label1[0], {8, 32, 185, 17}},
        {form->picDate2, {8, 56, 185, line + 8}}, {form->Label1[1], {8, 80, 185, 17}},
        {form->Label2, {0, 112, 81, 17}},         {form->Label3, {32, 112, 105, 17}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.w->geometry(), c.rect)
            << c.w->metaObject()->className() << " at " << c.rect.y();
        // QRect::bottom() is the last row inside, hence the - 1: Label3 ends at 112 + 17 - 1 =
        // 128, and the last row of the dialog is 134.
        EXPECT_LE(c.w->geometry().bottom(), form->height() - 1);
    }
    // The first host ends at row line + 15 and its label starts at 32, so a font line may be at
    // most 16 pixels high. The second pair, at 56 and 80, has the same limit.
    EXPECT_LT(form->picDate->geometry().bottom(), form->Label1[0]->y());
    EXPECT_LT(form->picDate2->geometry().bottom(), form->Label1[1]->y());

    EXPECT_EQ(form->Label2->text(), U("間隔"));
    EXPECT_TRUE(form->Label3->alignment() & Qt::AlignRight);
    // A label paints its own background colour only with this set; the palette entry alone would
    // not show.
    EXPECT_TRUE(form->Label3->autoFillBackground());
    EXPECT_EQ(form->Label3->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(form->Timer1->interval(), 100);
    EXPECT_TRUE(form->Timer1->isActive());

    // Both pickers are long dates with a calendar, filling their hosts.
    for (QFrame* host : {form->picDate, form->picDate2}) {
        auto* edit = host->findChild<QDateTimeEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->calendarPopup());
        EXPECT_EQ(edit->geometry(), QRect(QPoint(0, 0), host->size()));
    }
}

TEST_F(Dialog, CentredOnTheScreen) {
    const QRect screen = form->screen()->geometry();
    // Worked out in twips with each division cut to a whole number, so reordering the terms can
    // move the result by a pixel. For a screen 800 wide: 6000 - 1552 = 4448, and 4448 / 15 gives x
    // = 296.
    const int outerW = 2985 + 120, outerH = 2025 + 295;
    EXPECT_EQ(form->pos(), QPoint(screen.x() + (screen.width() * 15 / 2 - outerW / 2) / 15,
                                  screen.y() + (screen.height() * 15 / 2 - outerH / 2) / 15));
}

TEST_F(Dialog, OpensOnToday) {
    // Nothing waits for the timer here: the labels must already be filled in when the constructor
    // returns.
    EXPECT_EQ(form->picker1.Value(), kNow);
    EXPECT_EQ(form->picker2.Value(), kNow);
    EXPECT_EQ(form->Label3->text(), U("0日"));
    EXPECT_EQ(form->Label1[0]->text(), U("令和8年12月20日 日曜日"));
    EXPECT_EQ(form->Label1[1]->text(), U("令和8年12月20日 日曜日"));
}

TEST_F(Dialog, ShowsTheDaysFromTheFirstDateToTheSecond) {
    // The last row crosses many leap years: 19 years from 2000-03-26 are 6939 days with four leap
    // days, and 36 more reach 2019-05-01, which gives 6975. The first year of an era is written
    // 元年, not 1年.
    const struct {
        DateTime first, second;
        const char* days;
        const char* firstEra;
        const char* secondEra;
    } cases[] = {
        {kNow, D(2026, 12, 23, 18, 30, 5), "3日", "令和8年12月20日 日曜日",
         "令和8年12月23日 水曜日"},
        {kNow, D(2026, 12, 17, 18, 30, 5), "-3日", "令和8年12月20日 日曜日",
         "令和8年12月17日 木曜日"},
        // the time of day never counts
        {D(2026, 12, 20, 23, 59, 59), D(2026, 12, 21, 0, 0, 0), "1日", "令和8年12月20日 日曜日",
         "令和8年12月21日 月曜日"},
        {D(2026, 12, 20, 0, 0, 0), D(2026, 12, 20, 23, 59, 59), "0日", "令和8年12月20日 日曜日",
         "令和8年12月20日 日曜日"},
        // each date in its own era
        {D(1989, 1, 7), D(1989, 1, 8), "1日", "昭和64年1月7日 土曜日", "平成元年1月8日 日曜日"},
        {D(2000, 3, 26), D(2019, 5, 1), "6975日", "平成12年3月26日 日曜日",
         "令和元年5月1日 水曜日"},
    };
    for (const auto& c : cases) {
        form->picker1.setValue(c.first);
        form->picker2.setValue(c.second);
        waitForLabels(c.days, c.firstEra, c.secondEra);
        EXPECT_EQ(form->Label3->text(), U(c.days));
        EXPECT_EQ(form->Label1[0]->text(), U(c.firstEra));
        EXPECT_EQ(form->Label1[1]->text(), U(c.secondEra));
    }
}

// A date changed and set back to the one the dialog opened on is shown again.
TEST_F(Dialog, ADateSetBackIsShownAgain) {
    form->picker2.setValue(D(2026, 12, 23, 18, 30, 5));
    waitForLabels("3日", "令和8年12月20日 日曜日", "令和8年12月23日 水曜日");
    // Has to be seen first; if the change never showed, the 0日 left from opening would satisfy the
    // checks at the end.
    ASSERT_EQ(form->Label3->text(), U("3日"));
    form->picker2.setValue(kNow);
    waitForLabels("0日", "令和8年12月20日 日曜日", "令和8年12月20日 日曜日");
    EXPECT_EQ(form->Label3->text(), U("0日"));
    EXPECT_EQ(form->Label1[1]->text(), U("令和8年12月20日 日曜日"));
}

TEST_F(Dialog, FocusOnAHostGoesToItsPicker) {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // The second host comes first because the dialog opens with the focus in the first picker,
    // where the check could pass without any move.
    for (QFrame* host : {form->picDate2, form->picDate}) {
        host->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(host->findChild<QDateTimeEdit*>()->hasFocus());
    }
}

TEST_F(Dialog, ScreenReadersKnowTheDialogThePickersAndTheInterval) {
    auto iface = [](QObject* o) { return QAccessible::queryAccessibleInterface(o); };
    auto name = [&](QObject* o) { return iface(o)->text(QAccessible::Name); };
    EXPECT_EQ(iface(form)->role(), QAccessible::Dialog);
    EXPECT_EQ(name(form), U("日付計算"));
    // Each picker by its role, and the day count as the interval it is.
    EXPECT_EQ(name(form->picDate->findChild<QDateTimeEdit*>()), U("開始日"));
    EXPECT_EQ(name(form->picDate2->findChild<QDateTimeEdit*>()), U("終了日"));
    // Their hosts are nameless: a named host is read as a frame of its own, the name said twice.
    EXPECT_EQ(name(form->picDate), QString());
    EXPECT_EQ(name(form->picDate2), QString());
    EXPECT_EQ(name(form->Label3), U("間隔 0日"));
    form->picker2.setValue(D(2026, 12, 23));
    // The accessible name is compared only after the timer has updated the visible text, since
    // both show the same count.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Label3->text() == U("3日"); }));
    EXPECT_EQ(name(form->Label3), U("間隔 3日"));
}

// What Orca speaks: the focused picker itself (not its host), its date in the era calendar and
// the interval with it, and on every change of the date a new value and an announcement.
TEST_F(Dialog, ScreenReadersHearTheFocusedPickersDateAndTheInterval) {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    auto* first = form->picDate->findChild<QDateTimeEdit*>();
    AccessibleEvents a11y;
    // The dialog opens with this picker focused, so the focus is taken away first; otherwise
    // setting it on the host would change nothing and raise no event.
    first->clearFocus();
    form->picDate->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_GE(a11y.count(QAccessible::Focus, first), 1);
    EXPECT_EQ(a11y.count(QAccessible::Focus, form->picDate), 0) << "the host is never the focus";
    QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(first);
    EXPECT_EQ(picker->text(QAccessible::Description), U("令和8年12月20日 日曜日、間隔 0日"));

    auto announced = [&] { return a11y.takeAnnounced(); };
    const QVariant before = picker->valueInterface()->currentValue();
    // Drops what was announced up to here, so the list compared below holds only what the key
    // press causes.
    announced();
    // Moves the first date to 2027-12-20, a year after the second, so the interval becomes
    // negative: -365 days.
    QTest::keyClick(first, Qt::Key_Up); // the year
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Label3->text() == U("-365日"); }));
    EXPECT_EQ(announced(), QStringList{U("令和9年12月20日 月曜日、間隔 -365日")});
    EXPECT_EQ(picker->text(QAccessible::Description), U("令和9年12月20日 月曜日、間隔 -365日"));
    const QVariant after = picker->valueInterface()->currentValue();
    EXPECT_TRUE(before.isValid() && after.isValid() && before != after)
        << "a screen reader tells a new value by its number";
    // A change of the other picker is heard through the focused one, with the new interval.
    form->picker2.setValue(D(2026, 12, 23));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Label3->text() == U("-362日"); }));
    // The announcement names the first picker's unchanged date, as that one has the focus; only
    // the interval moves, by three days from -365 to -362.
    EXPECT_EQ(announced(), QStringList{U("令和9年12月20日 月曜日、間隔 -362日")});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->picDate2->findChild<QDateTimeEdit*>())
                  ->text(QAccessible::Description),
              U("令和8年12月23日 水曜日、間隔 -362日"));
}

TEST_F(Dialog, OpensWithTheFirstPickerAndEscClosesIt) {
    int finished = 0;
    QObject::connect(form, &QDialog::finished, form, [&finished] { ++finished; });
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->picDate->isAncestorOf(QApplication::focusWidget()); }));
    // The key goes to the widget inside the picker, as from a real keyboard, so it must find its
    // way up to the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(finished, 1);
    // A deferred delete normally waits for the event loop; sending it here runs it at once, so the
    // pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(Dialog, ClosingDestroysItAndReopeningStartsOnToday) {
    form->show();
    // Read before closing, because the pickers go with the dialog. The changed date below makes
    // sure that reopening on today is not just an untouched value.
    const kalnor::platform::HWND h1 = form->picker1.hWnd(), h2 = form->picker2.hWnd();
    form->picker2.setValue(D(2027, 1, 1));
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_FALSE(kalnor::platform::IsWindow(h1));
    EXPECT_FALSE(kalnor::platform::IsWindow(h2));

    // A later day and another time, so the reopened dialog must have asked the clock again.
    now = D(2026, 12, 21, 9, 0, 0);
    open();
    EXPECT_EQ(form->picker2.Value(), now);
    EXPECT_EQ(form->Label3->text(), U("0日"));
    EXPECT_EQ(form->Label1[1]->text(), U("令和8年12月21日 月曜日"));
}

} // namespace
