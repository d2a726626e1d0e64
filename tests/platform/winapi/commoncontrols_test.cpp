#include "platform/winapi/commoncontrols.h"

#include "platform/os/twodigityear.h"
#include "platform/winapi/dates.h"
#include "platform/winapi/datetimepick.h"
#include "platform/winapi/handletable.h"

#include "accessibleevents.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace kalnor::platform;

namespace kalnor::platform {
// GoogleTest finds PrintTo by argument-dependent lookup, so it stays in the namespace of
// SYSTEMTIME. Without it a failed comparison would show raw bytes. The weekday comes last, since
// it is often the only field that differs.
void PrintTo(const SYSTEMTIME& st, std::ostream* os) {
    *os << st.wYear << '/' << st.wMonth << '/' << st.wDay << ' ' << st.wHour << ':' << st.wMinute
        << ':' << st.wSecond << '.' << st.wMilliseconds << " dow " << st.wDayOfWeek;
}
} // namespace kalnor::platform

namespace {

// Ours, not the Windows headers' handle type where both are seen.
using kalnor::platform::HWND;

// The low bits pick the kind: 4 gives the long date, 1 the up-down arrows, and 5 is both together.
// The high part includes the WS_CHILD bit, 0x40000000, without which creation is refused.
constexpr DWORD kLongCalendar = 0x50000004;
constexpr DWORD kShortCalendar = 0x50000000;
constexpr DWORD kLongUpDown = 0x50000005;
constexpr DWORD kShortUpDown = 0x50000001;
constexpr DWORD kTime = 0x50000009;

// A Sunday, so the weekday expected from an untouched picker is 0. The time of day is not
// midnight, which lets tests see whether a date-only picker keeps it.
const DateTime kNow{2026, 12, 20, 18, 30, 5};

// SYSTEMTIME holds the weekday third, before the day, while here it is the last argument. It is
// not worked out from the date: an expected value for a day other than Sunday must state it, as 1
// for Monday 1996/9/16.
SYSTEMTIME ST(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD dow = 0) {
    return {y, mo, dow, d, h, mi, s, 0};
}

// Messages carry their records as an address in LPARAM, so the record must stay alive until
// SendMessageA returns.
template <typename T> LPARAM ptr(T* p) {
    return reinterpret_cast<LPARAM>(p);
}

class CommonControls : public testing::Test {
protected:
    // Registers in the process table, which outlives a single test. A test about the unregistered
    // state therefore cannot use that table.
    void SetUp() override {
        const INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&icc));
        host->resize(200, 24);
    }

    // The last argument hands over the address of the clock, not a copy, and the picker starts on
    // the time that clock gives. Returns 0 when creation is refused.
    HWND create(DWORD style, int width = 185, int height = 24) {
        return CreateWindowExA(0, "SysDateTimePick32", "", style, 0, 0, width, height, host.get(),
                               nullptr, nullptr, &clock);
    }

    // Gives the first match, or null when there is none. With two pickers in the host it could
    // name the wrong one, so loops destroy theirs before creating the next.
    QDateTimeEdit* control() const { return host->findChild<QDateTimeEdit*>(); }

    // Gives the control the keyboard and presses the key; the calendar then open, or null.
    QCalendarWidget* openCalendar(HWND h, Qt::Key key = Qt::Key_F4,
                                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Qt gives keyboard focus only within an active window, so showing, activating and waiting
        // come before SetFocus. The key then goes to whichever widget really holds the focus.
        host->show();
        host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        EXPECT_EQ(SetFocus(h), h);
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCalendarWidget* calendar = host->findChild<QCalendarWidget*>();
        // A closed calendar stays among the host's children, so finding one does not prove that it
        // is open.
        return calendar != nullptr && calendar->isVisible() ? calendar : nullptr;
    }
    // Reads the text from the line edit inside the picker. A picker must exist, as nothing here
    // checks for null.
    QString shown() const { return control()->findChild<QLineEdit*>()->text(); }

    // Types keys into the focused widget: \t is Tab, \b Shift+Tab, > Right, < Left, ~
    // Backspace; any other character is typed as itself.
    static void typeKeys(const char* keys) {
        for (const QChar k : QString::fromUtf8(keys)) {
            QWidget* to = QApplication::focusWidget();
            if (k == u'\t')
                QTest::keyClick(to, Qt::Key_Tab);
            else if (k == u'\b')
                QTest::keyClick(to, Qt::Key_Backtab, Qt::ShiftModifier);
            else if (k == u'>')
                QTest::keyClick(to, Qt::Key_Right);
            else if (k == u'<')
                QTest::keyClick(to, Qt::Key_Left);
            else if (k == u'~')
                QTest::keyClick(to, Qt::Key_Backspace);
            else if (k.unicode() < 0x80)
                QTest::keyClick(to, static_cast<char>(k.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, to, Qt::Key_unknown, QString(k), Qt::NoModifier);
        }
    }

    // A picker with the keyboard and its year selected, as the dialog opens.
    HWND readyToType(DWORD style = kLongCalendar) {
        const HWND h = create(style);
        host->show();
        host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        EXPECT_EQ(SetFocus(h), h);
        control()->setSelectedSection(QDateTimeEdit::YearSection);
        return h;
    }

    // A reply of 0 is GDT_VALID, but a dead handle answers 0 as well. The record starts zeroed, so
    // a message that filled in nothing shows up as an all-zero date.
    SYSTEMTIME get(HWND h) {
        SYSTEMTIME st{};
        EXPECT_EQ(SendMessageA(h, DTM_GETSYSTEMTIME, 0, ptr(&st)), 0);
        return st;
    }

    // Declared before the host, so it is destroyed after it: pickers were given this object's
    // address and go with the host.
    Clock clock = [] { return kNow; };
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
};

// The record is two DWORDs, 8 bytes, so a stated size of 16 must be refused, as must a null
// record.
TEST_F(CommonControls, InitNeedsTheRecordSize) {
    const INITCOMMONCONTROLSEX wrongSize{16, ICC_DATE_CLASSES};
    EXPECT_FALSE(InitCommonControlsEx(&wrongSize));
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
}

// Three refusals in turn: another class name, a style without the child bit, and no parent.
TEST_F(CommonControls, CreatesOnlyPickerChildren) {
    EXPECT_EQ(CreateWindowExA(0, "Button", "", kLongCalendar, 0, 0, 10, 10, host.get(), nullptr,
                              nullptr, nullptr),
              0);
    EXPECT_EQ(CreateWindowExA(0, "SysDateTimePick32", "", 0x10000004, 0, 0, 10, 10, host.get(),
                              nullptr, nullptr, nullptr),
              0); // not WS_CHILD
    EXPECT_EQ(CreateWindowExA(0, "SysDateTimePick32", "", kLongCalendar, 0, 0, 10, 10, nullptr,
                              nullptr, nullptr, nullptr),
              0);
    // A refusal must also leave no stray widget behind in the host.
    EXPECT_EQ(control(), nullptr);

    const HWND h = create(kLongCalendar, 150, 20);
    ASSERT_NE(h, 0);
    ASSERT_NE(control(), nullptr);
    EXPECT_EQ(control()->parentWidget(), host.get());
    EXPECT_EQ(control()->geometry(), QRect(0, 0, 150, 20));
    // The host is not shown here, so isVisible() would be false in any case; isHidden() tells
    // whether the picker itself was hidden.
    EXPECT_FALSE(control()->isHidden());
}

TEST_F(CommonControls, StylesChooseFormatAndCalendar) {
    struct {
        DWORD style;
        const char* shown;
        bool calendar;
    } cases[] = {
        {kLongCalendar, "2026年12月20日", true},
        {kShortCalendar, "2026/12/20", true},
        {kLongUpDown, "2026年12月20日", false},
        {kShortUpDown, "2026/12/20", false},
        {kTime, "18:30:05", false},
    };
    for (const auto& c : cases) {
        const HWND h = create(c.style);
        ASSERT_NE(h, 0);
        QDateTimeEdit* edit = control();
        EXPECT_EQ(shown(), QString::fromUtf8(c.shown)) << std::hex << c.style;
        EXPECT_EQ(edit->calendarPopup(), c.calendar) << std::hex << c.style;
        // The full date and time come back whichever fields the style displays: the time-only
        // picker still holds 2026/12/20, and the date ones hold 18:30:05.
        EXPECT_EQ(get(h), ST(2026, 12, 20, 18, 30, 5, 0)) << std::hex << c.style;
        // Must go before the next pass, or control() could find this picker again.
        DestroyWindow(h);
    }
}

TEST_F(CommonControls, WithoutAClockStartsOnTheSystemTime) {
    // With no clock passed, the start value can only be bracketed by two readings. Both
    // comparisons allow equality, since all three may fall within the same second.
    const DateTime before = SystemNow();
    const HWND h = CreateWindowExA(0, "SysDateTimePick32", "", kLongCalendar, 0, 0, 100, 20,
                                   host.get(), nullptr, nullptr, nullptr);
    const DateTime after = SystemNow();
    const SYSTEMTIME st = get(h);
    const DateTime shown{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
    EXPECT_LE(before, shown);
    EXPECT_LE(shown, after);
}

TEST_F(CommonControls, SystemTimeRoundTripsAndRejectsNoDate) {
    const HWND h = create(kLongCalendar);
    // The weekday sent, 5, contradicts the date; reading back gives 1, worked out from the date
    // itself.
    SYSTEMTIME in = ST(1996, 9, 16, 14, 0, 0, /*ignored*/ 5);
    EXPECT_EQ(SendMessageA(h, DTM_SETSYSTEMTIME, GDT_VALID, ptr(&in)), 1);
    EXPECT_EQ(get(h), ST(1996, 9, 16, 14, 0, 0, 1)); // a Monday
    EXPECT_EQ(shown(), QString::fromUtf8("1996年9月16日"));

    // No leap day in 2023, an empty record, hour 24, and a real day in a year too early for the
    // picker. Each is refused with 0 and the earlier value stays.
    for (SYSTEMTIME bad : {ST(2023, 2, 29), ST(0, 0, 0), ST(2026, 12, 20, 24), ST(1500, 1, 1)}) {
        EXPECT_EQ(SendMessageA(h, DTM_SETSYSTEMTIME, GDT_VALID, ptr(&bad)), 0);
        EXPECT_EQ(get(h), ST(1996, 9, 16, 14, 0, 0, 1));
    }
    // GDT_NONE asks for a picker without a date, which this kind refuses.
    EXPECT_EQ(SendMessageA(h, DTM_SETSYSTEMTIME, GDT_NONE, 0), 0);
}

TEST_F(CommonControls, RangeFlagsNameTheBoundsThatHold) {
    const HWND h = create(kLongCalendar);
    SYSTEMTIME range[2];
    // Filled with ones so that the zeros read next prove the message cleared both bounds, rather
    // than left them alone.
    range[0] = range[1] = ST(1, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(SendMessageA(h, DTM_GETRANGE, 0, ptr(range)), 0);
    EXPECT_EQ(range[0], SYSTEMTIME{});
    EXPECT_EQ(range[1], SYSTEMTIME{});

    SYSTEMTIME set[2] = {ST(2026, 12, 1), ST(2026, 12, 31, 23, 59, 59)};
    // Both bounds are in the array, but only the flagged one counts, so the maximum must read back
    // as zeros.
    EXPECT_EQ(SendMessageA(h, DTM_SETRANGE, GDTR_MIN, ptr(set)), 1);
    EXPECT_EQ(SendMessageA(h, DTM_GETRANGE, 0, ptr(range)), GDTR_MIN);
    EXPECT_EQ(range[0], ST(2026, 12, 1, 0, 0, 0, 2));
    EXPECT_EQ(range[1], SYSTEMTIME{});

    EXPECT_EQ(SendMessageA(h, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, ptr(set)), 1);
    EXPECT_EQ(SendMessageA(h, DTM_GETRANGE, 0, ptr(range)), GDTR_MIN | GDTR_MAX);
    EXPECT_EQ(range[1], ST(2026, 12, 31, 23, 59, 59, 4));

    // The message states the whole range: a bound without its flag goes.
    EXPECT_EQ(SendMessageA(h, DTM_SETRANGE, GDTR_MAX, ptr(set)), 1);
    EXPECT_EQ(SendMessageA(h, DTM_GETRANGE, 0, ptr(range)), GDTR_MAX);
    EXPECT_EQ(range[0], SYSTEMTIME{});

    // A flagged bound that is no date leaves the range as it was.
    SYSTEMTIME bad[2] = {SYSTEMTIME{}, ST(2027, 1, 1)};
    // All or nothing: the second bound, 2027/1/1, is a good date, yet it is not taken because the
    // first is refused.
    EXPECT_EQ(SendMessageA(h, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, ptr(bad)), 0);
    EXPECT_EQ(SendMessageA(h, DTM_GETRANGE, 0, ptr(range)), GDTR_MAX);
    EXPECT_EQ(range[1], ST(2026, 12, 31, 23, 59, 59, 4));
}

TEST_F(CommonControls, RangeKeepsTheValueInside) {
    const HWND h = create(kLongCalendar);
    SYSTEMTIME set[2] = {ST(2027, 1, 1), ST(2027, 1, 31)};
    SendMessageA(h, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, ptr(set));
    // The clock's 2026/12/20 lies before the new minimum, so setting the range alone moves the
    // value into 2027.
    EXPECT_EQ(get(h).wYear, 2027);
    SYSTEMTIME late = ST(2030, 1, 1);
    // 2030/1/1 is past the maximum and is pulled back to 2027/1/31 instead of being ignored. Only
    // the date is compared.
    SendMessageA(h, DTM_SETSYSTEMTIME, GDT_VALID, ptr(&late));
    const SYSTEMTIME st = get(h);
    EXPECT_EQ((QDate(st.wYear, st.wMonth, st.wDay)), QDate(2027, 1, 31));
}

TEST_F(CommonControls, CalendarColoursAreKeptAndApplied) {
    const HWND h = create(kLongCalendar);
    const struct {
        WPARAM part;
        COLORREF color;
    } cases[] = {{MCSC_TEXT, 0x000000FF},
                 {MCSC_TITLEBK, 0x00FF0000},
                 {MCSC_TITLETEXT, 0x0000FF00},
                 {MCSC_MONTHBK, 0x00E0E0E0},
                 {MCSC_TRAILINGTEXT, 0x00808080}};
    for (const auto& c : cases) {
        const LRESULT old = SendMessageA(h, DTM_GETMCCOLOR, c.part, 0);
        // Setting a colour answers with the one it replaces, so the reply must equal what was read
        // just before.
        EXPECT_EQ(SendMessageA(h, DTM_SETMCCOLOR, c.part, static_cast<LPARAM>(c.color)), old);
        EXPECT_EQ(SendMessageA(h, DTM_GETMCCOLOR, c.part, 0), static_cast<LRESULT>(c.color));
    }
    // Parts 0 and 6 lie on either side of the five that can be coloured and answer -1.
    EXPECT_EQ(SendMessageA(h, DTM_GETMCCOLOR, 0, 0), -1);
    EXPECT_EQ(SendMessageA(h, DTM_SETMCCOLOR, 6, 0), -1);

    // The calendar, made when it opens, takes the colours asked for before.
    QCalendarWidget* calendar = openCalendar(h);
    ASSERT_NE(calendar, nullptr);
    const QPalette pal = calendar->palette();
    EXPECT_EQ(pal.color(QPalette::Text), QColor(255, 0, 0)); // COLORREF is 0x00BBGGRR
    EXPECT_EQ(pal.color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(pal.color(QPalette::Disabled, QPalette::Text), QColor(0x80, 0x80, 0x80));
    // Weekdays in the text colour; Saturdays blue and Sundays red whatever it is.
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Monday).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Friday).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Saturday).foreground().color(), QColor(0, 0, 0xE0));
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Sunday).foreground().color(), QColor(0xE0, 0, 0));
    // This is an object name internal to Qt's calendar, as are the year and month buttons looked
    // up further down; the null check catches a Qt that names it differently.
    const auto* title = calendar->findChild<QWidget*>("qt_calendar_navigationbar");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->palette().color(QPalette::Highlight), QColor(0, 0, 255));
    EXPECT_EQ(title->palette().color(QPalette::HighlightedText), QColor(0, 255, 0));
    // ... and those asked for while it is open.
    SendMessageA(h, DTM_SETMCCOLOR, MCSC_MONTHBK, 0x00FFFFFF);
    EXPECT_EQ(calendar->palette().color(QPalette::Base), QColor(255, 255, 255));
}

TEST_F(CommonControls, CalendarOpensOnF4OrAltDownAndEscClosesIt) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_F4, Qt::NoModifier}, {Qt::Key_Down, Qt::AltModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        const HWND h = create(kLongCalendar);
        EXPECT_EQ(host->findChild<QCalendarWidget*>(), nullptr); // made when it first opens
        QCalendarWidget* calendar = openCalendar(h, k.key, k.modifiers);
        ASSERT_NE(calendar, nullptr);
        EXPECT_TRUE(calendar->isVisible());
        EXPECT_EQ(calendar->selectedDate(), QDate(2026, 12, 20));
        EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Sunday);
        EXPECT_EQ(calendar->locale().language(), QLocale::Japanese);
        // Sent to the focus widget, since opening the calendar moves the keyboard away from the
        // picker.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(calendar->isVisible());
        EXPECT_EQ(get(h), ST(2026, 12, 20, 18, 30, 5, 0)); // nothing chosen
        DestroyWindow(h);
    }
    // Down alone steps the date and opens nothing; the up-down kind has no calendar to open.
    HWND h = create(kLongCalendar);
    EXPECT_EQ(openCalendar(h, Qt::Key_Down, Qt::NoModifier), nullptr);
    // Shows that the key did reach the picker, so the null just before is not merely a lost key
    // press.
    EXPECT_NE(get(h), ST(2026, 12, 20, 18, 30, 5, 0));
    DestroyWindow(h);
    h = create(kLongUpDown);
    EXPECT_EQ(openCalendar(h, Qt::Key_F4, Qt::NoModifier), nullptr);
    EXPECT_EQ(openCalendar(h, Qt::Key_Down, Qt::AltModifier), nullptr);
    // A null from openCalendar could also mean a hidden calendar; this proves the up-down kind
    // never made one.
    EXPECT_EQ(host->findChild<QCalendarWidget*>(), nullptr);
}

// Qt's calendar announces a focus on its current day whenever that day changes, shown or not.
TEST_F(CommonControls, AHiddenCalendarReportsNoFocus) {
    AccessibleEvents a11y;
    const HWND h = create(kLongCalendar);
    // Events may name an inner widget of the calendar, so the search climbs the parents until it
    // meets a QCalendarWidget or runs out.
    auto inCalendar = [](QObject* o) {
        for (; o != nullptr; o = o->parent())
            if (qobject_cast<QCalendarWidget*>(o) != nullptr)
                return true;
        return false;
    };
    // Ends on 2027/1/3 and starts again from day 1, so on a second run each message still changes
    // the date.
    auto changeDates = [h] {
        for (WORD day : {1, 2, 3}) {
            SYSTEMTIME st = ST(2027, 1, day);
            SendMessageA(h, DTM_SETSYSTEMTIME, GDT_VALID, ptr(&st));
        }
    };
    changeDates();
    EXPECT_EQ(a11y.countWhere(QAccessible::Focus, inCalendar), 0) << "before it ever opened";

    QCalendarWidget* calendar = openCalendar(h);
    ASSERT_NE(calendar, nullptr);
    // Drops the events from opening, so that the count below can come only from the arrow key.
    a11y.events.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); // open, it reports the day
    EXPECT_GT(a11y.countWhere(QAccessible::Focus, inCalendar), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(calendar->isVisible());

    a11y.events.clear();
    changeDates();
    EXPECT_EQ(a11y.countWhere(QAccessible::Focus, inCalendar), 0) << "after it closed";
    // Reopened, it shows the date the picker holds.
    EXPECT_EQ(openCalendar(h), calendar);
    EXPECT_EQ(calendar->selectedDate(), QDate(2027, 1, 3));
}

// The calendar's days are read as a list of dates, not as a table of day numbers read a week at
// a time: each move, and the opening, tells the date now chosen.
TEST_F(CommonControls, TheCalendarIsReadAsTheDateChosen) {
    AccessibleEvents a11y;
    const HWND h = create(kLongCalendar);
    QCalendarWidget* calendar = openCalendar(h);
    ASSERT_NE(calendar, nullptr);
    auto* days =
        calendar->findChild<QAbstractItemView*>(kalnor::platform::qtcalendar::kCalendarView);
    ASSERT_NE(days, nullptr);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(days);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->tableInterface(), nullptr);
    // What has the focus, as a screen reader is told it.
    auto heard = [&]() -> QString {
        const AccessibleEvents::Event* focus = a11y.lastFocus();
        if (focus == nullptr || focus->object != days || focus->child < 0)
            return {};
        QAccessibleInterface* day = list->child(focus->child);
        EXPECT_EQ(list->indexOfChild(day), focus->child);
        EXPECT_EQ(day->role(), QAccessible::ListItem);
        EXPECT_TRUE(day->state().focused);
        return day->text(QAccessible::Name);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !heard().isEmpty(); }));
    EXPECT_EQ(heard(), QString::fromUtf8("2026年12月20日 日曜日"));
    const std::pair<Qt::Key, const char*> moves[] = {
        {Qt::Key_Right, "2026年12月21日 月曜日"}, {Qt::Key_Down, "2026年12月28日 月曜日"},
        {Qt::Key_Down, "2027年1月4日 月曜日"}, // on to the next month's page
        {Qt::Key_Left, "2027年1月3日 日曜日"},    {Qt::Key_Up, "2026年12月27日 日曜日"},
    };
    for (const auto& [key, date] : moves) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(heard(), QString::fromUtf8(date));
    }
    // The weekdays heading the columns are no days.
    int dayItems = 0;
    for (int i = 0; i < list->childCount(); ++i)
        dayItems += list->child(i)->role() == QAccessible::ListItem;
    EXPECT_EQ(dayItems, 42);
    QStringList weekdays;
    for (int i = 0; i < list->childCount(); ++i)
        if (list->child(i)->role() == QAccessible::ColumnHeader &&
            !list->child(i)->text(QAccessible::Name).isEmpty())
            weekdays << list->child(i)->text(QAccessible::Name);
    EXPECT_EQ(weekdays.join(u' '), QString::fromUtf8("日 月 火 水 木 金 土"));
}

TEST_F(CommonControls, ScreenReadersNameAControlByItsTitleElseByItsHost) {
    host->setAccessibleName(QStringLiteral("開始日"));
    auto name = [this] {
        return QAccessible::queryAccessibleInterface(control())->text(QAccessible::Name);
    };
    // Created with an empty title, so the host's accessible name stands in; the second picker's
    // own title wins over it.
    HWND h = create(kLongCalendar);
    EXPECT_EQ(name(), QStringLiteral("開始日"));
    DestroyWindow(h);
    h = CreateWindowExA(0, "SysDateTimePick32", "終了日", kLongCalendar, 0, 0, 100, 20, host.get(),
                        nullptr, nullptr, &clock);
    EXPECT_EQ(name(), QStringLiteral("終了日"));
}

TEST_F(CommonControls, HandlesNameLiveControlsOnly) {
    const HWND first = create(kLongCalendar);
    ASSERT_TRUE(IsWindow(first));
    EXPECT_TRUE(MoveWindow(first, 2, 3, 90, 21, true));
    EXPECT_EQ(control()->geometry(), QRect(2, 3, 90, 21));

    EXPECT_TRUE(DestroyWindow(first));
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(control(), nullptr);
    EXPECT_FALSE(DestroyWindow(first));
    EXPECT_FALSE(MoveWindow(first, 0, 0, 1, 1, false));
    // A destroyed handle is refused quietly by each call: false, 0, or a record left unfilled.
    EXPECT_EQ(SetFocus(first), 0);
    SYSTEMTIME st{};
    EXPECT_EQ(SendMessageA(first, DTM_GETSYSTEMTIME, 0, ptr(&st)), 0);
    EXPECT_FALSE(IsWindow(0));

    const HWND second = create(kLongCalendar);
    EXPECT_NE(second, first); // never reused
    // Counted as a difference, because the process table is shared and its absolute size is not
    // this test's to know.
    const std::size_t named = HandleTable::process().size();
    // Deletes the picker without DestroyWindow; its entry must still go, so exactly one fewer
    // remains and the handle is dead.
    host.reset(); // the host takes its children with it, and they leave the table at once
    EXPECT_EQ(HandleTable::process().size(), named - 1);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_FALSE(DestroyWindow(second));
}

TEST_F(CommonControls, NothingIsCreatedBeforeTheClassIsRegistered) {
    // SetUp has already registered the classes in the process table, so only a fresh table can
    // show the state before registration.
    HandleTable atStart; // as the program starts, before any registration
    const auto create = [&] {
        return atStart.CreateWindowExA(0, "SysDateTimePick32", "", kLongCalendar, 0, 0, 185, 24,
                                       host.get(), nullptr, nullptr, &clock);
    };
    EXPECT_EQ(create(), 0);
    EXPECT_EQ(control(), nullptr);
    const INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
    ASSERT_TRUE(atStart.InitCommonControlsEx(&icc));
    const HWND h = create();
    EXPECT_NE(h, 0);
    EXPECT_TRUE(atStart.IsWindow(h));
}

// A table that goes before the controls it named is not reached by their end.
TEST_F(CommonControls, AControlMayOutliveItsTable) {
    {
        // The inner block destroys the table while the host, and so the picker, lives on.
        HandleTable table;
        const INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
        ASSERT_TRUE(table.InitCommonControlsEx(&icc));
        ASSERT_NE(table.CreateWindowExA(0, "SysDateTimePick32", "", kLongCalendar, 0, 0, 185, 24,
                                        host.get(), nullptr, nullptr, &clock),
                  0);
    }
    ASSERT_NE(control(), nullptr);
    host.reset(); // under the address sanitizer, a write to the table gone would stop the test
}

TEST_F(CommonControls, SetFocusGivesTheControlTheKeyboard) {
    const HWND h = create(kLongCalendar);
    host->show();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    EXPECT_EQ(SetFocus(h), h);
    EXPECT_TRUE(control()->hasFocus());
}

// The digit fields take the keys directly: an input method is told the picker takes none.
TEST_F(CommonControls, PickerTakesNoInputMethod) {
    create(kLongCalendar);
    // sendEvent delivers at once, so the answers can be read from the query straight after. The
    // surrounding text is still answered even though input methods are turned off.
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImSurroundingText);
    QApplication::sendEvent(control(), &query);
    EXPECT_FALSE(query.value(Qt::ImEnabled).toBool());
    EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), shown());
}

} // namespace

namespace {

// Typing a date: each field then Tab, or all its digits in one go. A field that fills up moves
// on by itself, and the Tab typed after it must not skip the field it moved to.
TEST_F(CommonControls, TypingFieldsWithOrWithoutTabGivesTheDateTyped) {
    const struct {
        const char* keys; // '\t' is Tab, '\b' Shift+Tab
        SYSTEMTIME expected;
        bool focusLeft; // the last Tab left the picker
    } cases[] = {
        {"1989\t1\t7", ST(1989, 1, 7, 18, 30, 5, 6), false},
        {"1989\t01\t07", ST(1989, 1, 7, 18, 30, 5, 6), false},
        {"19890107", ST(1989, 1, 7, 18, 30, 5, 6), false},
        {"1989\t12\t7", ST(1989, 12, 7, 18, 30, 5, 4), false},
        {"1989\t2\t7", ST(1989, 2, 7, 18, 30, 5, 2), false},    // no month 2x: on at once
        {"1989\t1\t7\b5", ST(1989, 5, 7, 18, 30, 5, 0), false}, // Shift+Tab: back to the month
        {"2000\t2\t29\t", ST(2000, 2, 29, 18, 30, 5, 2), true},
        {"1989\t1\t7\t", ST(1989, 1, 7, 18, 30, 5, 6), true},
    };
    QLineEdit after(host.get()); // what Tab reaches after the picker
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const HWND h = readyToType();
        QWidget::setTabOrder(control(), &after);
        typeKeys(c.keys);
        EXPECT_EQ(after.hasFocus(), c.focusLeft);
        control()->interpretText();
        EXPECT_EQ(get(h), c.expected);
        DestroyWindow(h);
    }
}

// A date typed as people write it, each row from the year the dialog selects on 2027年1月3日:
// a two-digit year, the fields parted by / - . blanks 年 月 or Right, an era year, full-width
// forms, and what the picker cannot show, which leaves its field as it was and takes nothing of
// what is typed after it into another field. A field typed is written as the untouched ones are,
// at once and after the Enter each row ends with. In the keys, \t is Tab, > Right, < Left, ~
// Backspace.
TEST_F(CommonControls, ADateTypedAsPeopleWriteItIsTheDateShown) {
    clock = [] { return DateTime{2027, 1, 3, 18, 30, 5}; };
    const struct {
        const char* keys;
        WORD year, month, day;
        const char* shown;
    } cases[] = {
        // one or two year digits: a year of the two-digit window
        {"26\t4\t1", 2026, 4, 1, "2026年4月1日"},
        {"4\t4\t1", 2004, 4, 1, "2004年4月1日"},
        {"26/4/1", 2026, 4, 1, "2026年4月1日"},
        // a year the picker cannot show: the field as it was, nothing spilt into the others
        {"00010101", 2027, 1, 3, "2027年1月3日"},
        {"1600/4/1", 2027, 4, 1, "2027年4月1日"}, // the fields left on purpose take theirs
        {"123\t4\t5", 2027, 4, 5, "2027年4月5日"},
        {"0001~2026", 2026, 1, 3, "2026年1月3日"}, // Backspace types it again
        {"2027\t135", 2027, 1, 3, "2027年1月3日"},
        {"2027\t13\t5", 2027, 1, 5, "2027年1月5日"},
        {"2027/2/29", 2027, 2, 3, "2027年2月3日"},
        {"2024/2/29", 2024, 2, 29, "2024年2月29日"},
        // the fields parted as people part them
        {"2026/1/7", 2026, 1, 7, "2026年1月7日"},
        {"2026-1-7", 2026, 1, 7, "2026年1月7日"},
        {"2026.1.7", 2026, 1, 7, "2026年1月7日"},
        {"2026 1 7", 2026, 1, 7, "2026年1月7日"},
        {"2026>1>7", 2026, 1, 7, "2026年1月7日"},
        {"2026年1月7日", 2026, 1, 7, "2026年1月7日"},
        {"２０２６／１／７", 2026, 1, 7, "2026年1月7日"},
        {"2026　1　7", 2026, 1, 7, "2026年1月7日"},
        {"2026/01/07", 2026, 1, 7, "2026年1月7日"}, // filled fields move on, once
        {"2026/12/24", 2026, 12, 24, "2026年12月24日"},
        {"2026\t1>7", 2026, 1, 7, "2026年1月7日"},
        {"2026>>7<2", 2026, 2, 7, "2026年2月7日"}, // Left goes back a field
        // typed fields in the picker's own form
        {"2027\t03\t31", 2027, 3, 31, "2027年3月31日"},
        {"2027\t03\t05", 2027, 3, 5, "2027年3月5日"},
        {"2027/3/31<4", 2027, 4, 30, "2027年4月30日"}, // no 4月31日
        // era years
        {"R6/1/7", 2024, 1, 7, "2024年1月7日"},
        {"r6/1/7", 2024, 1, 7, "2024年1月7日"},
        {"Ｒ６／１／７", 2024, 1, 7, "2024年1月7日"},
        {"R1\t5\t1", 2019, 5, 1, "2019年5月1日"},
        {"H31\t4\t30", 2019, 4, 30, "2019年4月30日"},
        {"S64\t1\t7", 1989, 1, 7, "1989年1月7日"},
        {"T15/12/24", 1926, 12, 24, "1926年12月24日"},
        {"M45/7/29", 1912, 7, 29, "1912年7月29日"},
        {"令和6\t1\t7", 2024, 1, 7, "2024年1月7日"},
        {"令6\t1\t7", 2024, 1, 7, "2024年1月7日"},
        {"平成元年1月8日", 1989, 1, 8, "1989年1月8日"},
        {"昭和64年1月7日", 1989, 1, 7, "1989年1月7日"},
        {"H4/1/7", 1992, 1, 7, "1992年1月7日"}, // no H4x: on at once
        {"200R6", 2024, 1, 3, "R6年1月3日"},    // an era starts the year afresh
        {"R6", 2024, 1, 3, "R6年1月3日"},       // the date follows an era year at once
        // an era year past the era's end, or none, is refused like any other
        {"H32", 2027, 1, 3, "2027年1月3日"},
        {"H321", 2027, 1, 3, "2027年1月3日"},
        {"H32/1/7", 2027, 1, 7, "2027年1月7日"},
        {"S65", 2027, 1, 3, "2027年1月3日"},
        {"T16", 2027, 1, 3, "2027年1月3日"},
        {"M46", 2027, 1, 3, "2027年1月3日"},
        {"R0/1/7", 2027, 1, 7, "2027年1月7日"},
        {"R/1/7", 2027, 1, 7, "2027年1月7日"},
        {"X6/1/7", 2006, 1, 7, "2006年1月7日"}, // not an era letter: dropped
        {"元6/1/7", 2006, 1, 7, "2006年1月7日"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const HWND h = readyToType();
        typeKeys(c.keys);
        EXPECT_EQ(shown(), QString::fromUtf8(c.shown));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(get(h), ST(c.year, c.month, c.day, 18, 30, 5,
                             static_cast<WORD>(QDate(c.year, c.month, c.day).dayOfWeek() % 7)));
        EXPECT_EQ(shown(), QStringLiteral("%1年%2月%3日").arg(c.year).arg(c.month).arg(c.day));
        DestroyWindow(h);
    }
}

// The two-digit window ends with the system's year (2049 unless Windows is told otherwise).
TEST_F(CommonControls, TwoDigitYearsLieInTheSystemsWindow) {
    const int last = TwoDigitYearMax();
    const struct {
        int yy, year;
    } cases[] = {{last % 100, last}, {(last + 1) % 100, last - 99}, {0, last - last % 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yy);
        const HWND h = readyToType();
        typeKeys(QStringLiteral("%1").arg(c.yy, 2, 10, QLatin1Char('0')).toUtf8().constData());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(get(h).wYear, c.year);
        DestroyWindow(h);
    }
}

// While a field is typed it shows what was typed; the date follows at once only where the
// characters already mean what they will.
TEST_F(CommonControls, AFieldShowsWhatIsTypedUntilItIsDone) {
    const struct {
        const char* keys;
        const char* shown;
        WORD year, month;
    } cases[] = {
        {"26", "26年12月20日", 2026, 12}, // 2026 only once it is left
        {"2", "2年12月20日", 2026, 12},
        {"R6", "R6年12月20日", 2024, 12}, // an era year holds already
        {"令和", "令和年12月20日", 2026, 12},
        {"平成元", "1989年12月20日", 1989, 12}, // 元 ends the era year
        {"~", "年12月20日", 2026, 12},
        {"2027\t1", "2027年1月20日", 2027, 1}, // a month at once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const HWND h = readyToType();
        typeKeys(c.keys);
        EXPECT_EQ(shown(), QString::fromUtf8(c.shown));
        EXPECT_EQ(get(h).wYear, c.year);
        EXPECT_EQ(get(h).wMonth, c.month);
        DestroyWindow(h);
    }
}

// The short date takes the same typing and writes its own form, with leading zeros.
TEST_F(CommonControls, TheShortDateIsTypedTheSameWay) {
    const HWND h = readyToType(kShortCalendar);
    typeKeys("26/4/1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(get(h), ST(2026, 4, 1, 18, 30, 5, 3));
    EXPECT_EQ(shown(), "2026/04/01");
}

} // namespace

namespace {

// The calendar's title reads year then month, 2026年12月, and follows the page shown.
TEST_F(CommonControls, CalendarTitleReadsYearThenMonth) {
    QCalendarWidget* calendar = openCalendar(create(kLongCalendar));
    ASSERT_NE(calendar, nullptr);
    auto* year = calendar->findChild<QToolButton*>("qt_calendar_yearbutton");
    auto* month = calendar->findChild<QToolButton*>("qt_calendar_monthbutton");
    auto* yearEdit = calendar->findChild<QSpinBox*>("qt_calendar_yearedit");
    ASSERT_NE(year, nullptr);
    ASSERT_NE(month, nullptr);
    ASSERT_NE(yearEdit, nullptr);
    EXPECT_EQ(year->text(), "2026年");
    EXPECT_EQ(month->text(), "12月");
    // The new layout waits in the event queue; without this the positions compared next could be
    // the old ones.
    QCoreApplication::processEvents(); // the title lays itself out again
    EXPECT_LT(year->geometry().right(), month->geometry().left());
    // From December 2026 the page turns to January 2027, so both the year and the month text must
    // change.
    calendar->showNextMonth();
    EXPECT_EQ(year->text(), "2027年");
    EXPECT_EQ(month->text(), "1月");
    calendar->setCurrentPage(1989, 1);
    EXPECT_EQ(year->text(), "1989年");
    // The year typed into its box, changed or not.
    for (const char* typed : {"2030", "2030"}) {
        SCOPED_TRACE(typed);
        QTest::mouseClick(year, Qt::LeftButton);
        ASSERT_TRUE(yearEdit->isVisible());
        // Selects the old year so that the typed digits replace it instead of being added to it.
        yearEdit->selectAll();
        QTest::keyClicks(yearEdit, QString::fromUtf8(typed));
        QTest::keyClick(yearEdit, Qt::Key_Return);
        EXPECT_EQ(calendar->yearShown(), 2030);
        EXPECT_EQ(year->text(), "2030年");
    }
}

} // namespace
