#pragma once
// What screen readers are told of a calendar's day table. Qt gives it as a table of day numbers,
// which Orca reads a whole week row at a time at each Up or Down: the day and the month chosen are
// never heard. The table is given as a list of its days instead, each named by its whole date and
// weekday ("2026年12月21日 月曜日"), so that each move says the date now chosen, and so does the
// calendar's opening.
class QCalendarWidget;

namespace kalnor::platform {

void ExposeDaysAsList(QCalendarWidget* calendar);

} // namespace kalnor::platform
