#pragma once
// What screen readers are told where Qt's defaults mislead: a plain top-level widget is exposed as
// a "filler" rather than a frame, and an editable combo box takes its edit text as its name, so a
// history whose edit is hidden would be read by that hidden text. Qt's line edits never return
// from a word or sentence asked for at the end of their text, and no screen reader speaks what
// changes outside the object with the focus.
#include "platform/os/nativewindow.h"

#include <functional>

class QAbstractItemView;
class QAccessibleInterface;
class QComboBox;
class QLineEdit;
class QMenu;
class QRect;
class QString;
class QTextEdit;
class QWidget;

namespace kalnor::platform {

// The top-level widget is exposed as a frame (role Window), named by its title, with the children
// that show. From the first of these calls on, every line edit of the program answers text queries
// as ExposeAsTextBox says, and every spin box through its field.
void ExposeAsFrame(QWidget* window);
// The combo box is named by its accessible name, its value is the chosen entry, and only its list
// is offered as a child (its edit stays out of reach).
void ExposeAsNamedList(QComboBox* box);
// The line edit answers screen readers' text queries itself, for every boundary and offset. A
// word is a number (digits, point, group commas, an exponent with its sign) or a run of letters,
// or one other character, each with the blanks after it; sentence, line and paragraph are the
// whole text. Every offset and range a reader gives is first kept within the text, and where a
// character lies is measured once for each text and font the box shows.
void ExposeAsTextBox(QLineEdit* box);

// Where on the screen a text object shows its characters from start up to end, as a screen
// reader's range query asks: the range is kept within the text first (an end of -1 is the end of
// the text, reversed ends are put in order), and the program's own text objects measure it at
// once, however long it is. Null for an empty range or an object without text. (Where Qt speaks
// AT-SPI, the program answers the range queries with this, since Qt's adaptor asks for each
// offset of the range in turn, for ever when the range ends at INT_MAX.)
QRect TextRangeExtents(QAccessibleInterface* object, int start, int end);

// How many times a text box's text has been measured for screen readers since the program
// started: once for each text and font it shows, however many queries ask (for the tests).
int TextMeasurements();

// The view is read as a read-only document, line by line at its caret (which the view must let
// the keys move), its text without the document's own marks at tables and paragraph ends.
void ExposeAsDocument(QTextEdit* view);
// Gives a view exposed as a document its content through load (a page set or loaded). Screen
// readers are told of the new text as the document reads it, once, and only while the view shows:
// Qt's own events for the change carry the document's raw text with its marks.
void LoadDocument(QTextEdit* view, const std::function<void()>& load);

// The menu's entries, all of them checkable, are read as check boxes with their state (Qt 6.4 tells
// AT-SPI nothing of whether a menu item can be checked), each with its status tip as its
// description.
void ExposeAsOptionsMenu(QMenu* menu);

// Tells screen readers that the list's current row has the focus. A list that takes the focus as
// it shows is read by its item count alone: Orca finds no selected item in Qt 6.4's lists.
void FocusCurrentItem(QAbstractItemView* list);

// Says text to screen readers once, at once, whatever has the focus. From Qt 6.8 it is an
// announcement of the window (Orca 48 speaks it; on Windows Qt raises it as a UI Automation
// notification); before, a notification of the window's own, never seen (it has no size), shows
// for a moment with the text as its name (Orca 43 speaks a notification as it appears and knows
// no announcement), in the window that owns a dialog while that one shows (Orca 43 reads one
// inside a dialog after the dialog's name and role), and where the system has a call of its own
// (Windows: a UI Automation notification, which Narrator and NVDA speak) the window raises it too,
// of the kind given. Orca
// drops changes of objects without the focus, and Qt sends a new name or description without its
// text; Qt 6.4 on Windows sends screen readers nothing for a notification shown.
void Announce(QWidget* window, const QString& text, Notice kind);

} // namespace kalnor::platform
