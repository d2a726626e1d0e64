// The parts of Qt's calendar the picker reaches by their object names, which Qt does not promise.
#include "platform/winapi/datetimepick.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

namespace qtcalendar = kalnor::platform::qtcalendar;

// Each lookup asks for a widget type as well as a name, so a part that keeps its name but turns
// into an unrelated class comes back null too.
TEST(QtCalendarParts, EveryNameTheCalendarIsReachedByIsStillThere) {
    QCalendarWidget calendar;
    const struct {
        QLatin1String name;
        QObject* found;
    } parts[] = {
        {qtcalendar::kCalendarView,
         calendar.findChild<QAbstractItemView*>(qtcalendar::kCalendarView)},
        {qtcalendar::kNavigationBar, calendar.findChild<QWidget*>(qtcalendar::kNavigationBar)},
        {qtcalendar::kMonthButton, calendar.findChild<QToolButton*>(qtcalendar::kMonthButton)},
        {qtcalendar::kYearButton, calendar.findChild<QToolButton*>(qtcalendar::kYearButton)},
        {qtcalendar::kYearEdit, calendar.findChild<QSpinBox*>(qtcalendar::kYearEdit)},
    };
    // EXPECT rather than ASSERT lets the loop run on after a miss, so one run names every part
    // that has gone.
    for (const auto& part : parts)
        EXPECT_NE(part.found, nullptr) << part.name.data() << " is no longer in QCalendarWidget";
}
