#pragma once
// The picker widget behind the "SysDateTimePick32" class: long or short date with a drop-down
// calendar or up-down arrows, or the time of day, driven by the DTM_* messages.
#include "platform/winapi/commoncontrols.h"
#include "platform/winapi/dates.h"

#include <QLatin1String>

class QWidget;

namespace kalnor::platform {

// A picker of the given DTS_* style inside parent, on now.
QWidget* MakeDateTimePick(DWORD style, const DateTime& now, QWidget* parent);
// Handles a DTM_* message sent to a widget MakeDateTimePick made; 0 for any other widget.
LRESULT SendToDateTimePick(QWidget* picker, UINT msg, WPARAM wParam, LPARAM lParam);

// The object names Qt gives the parts of a QCalendarWidget, through which the pop-up calendar
// is quietened, coloured and titled year first. They are Qt's internals, not its API: checked
// with Qt 6.4 and 6.8, and a test fails when a QCalendarWidget no longer has one of them.
namespace qtcalendar {
inline constexpr QLatin1String kCalendarView("qt_calendar_calendarview");   // the day table
inline constexpr QLatin1String kNavigationBar("qt_calendar_navigationbar"); // the title
inline constexpr QLatin1String kMonthButton("qt_calendar_monthbutton");
inline constexpr QLatin1String kYearButton("qt_calendar_yearbutton");
inline constexpr QLatin1String kYearEdit("qt_calendar_yearedit"); // the box the year button opens
} // namespace qtcalendar

} // namespace kalnor::platform
