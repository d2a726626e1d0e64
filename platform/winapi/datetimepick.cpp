#include "platform/winapi/datetimepick.h"

#include "platform/os/twodigityear.h"
#include "platform/winapi/calendardays.h"
#include "platform/winapi/dates.h"
#include "platform/winapi/datetyping.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextCharFormat>
#include <QTimeZone>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace kalnor::platform {

namespace {

QColor toQColor(COLORREF c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

COLORREF toColorRef(const QColor& c) {
    return static_cast<COLORREF>(c.red()) | static_cast<COLORREF>(c.green()) << 8 |
           static_cast<COLORREF>(c.blue()) << 16;
}

// UTC throughout: the control holds a wall-clock value, and no local daylight-saving gap may
// make a date or time unrepresentable. Qt 6.7 takes the zone itself (the time specs are
// deprecated there); older Qt takes Qt::UTC.
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
QDateTime utcDateTime(QDate date, QTime time) {
    return QDateTime(date, time, QTimeZone(QTimeZone::UTC));
}
void setUtc(QDateTimeEdit& edit) {
    edit.setTimeZone(QTimeZone(QTimeZone::UTC));
}
#else
QDateTime utcDateTime(QDate date, QTime time) {
    return QDateTime(date, time, Qt::UTC);
}
void setUtc(QDateTimeEdit& edit) {
    edit.setTimeSpec(Qt::UTC);
}
#endif

QDateTime toQDateTime(const DateTime& d) {
    return utcDateTime(QDate(d.Year, d.Month, d.Day), QTime(d.Hour, d.Minute, d.Second));
}

const QDateTime kEarliest = utcDateTime(QDate(1601, 1, 1), QTime(0, 0));
const QDateTime kLatest = utcDateTime(QDate(9999, 12, 31), QTime(23, 59, 59));

std::optional<QDateTime> fromSystemTime(const SYSTEMTIME& st) {
    const QDate date(st.wYear, st.wMonth, st.wDay);
    const QTime time(st.wHour, st.wMinute, st.wSecond);
    if (!date.isValid() || !time.isValid() || st.wMilliseconds > 999)
        return std::nullopt;
    QDateTime result = utcDateTime(date, time);
    if (result < kEarliest || result > kLatest)
        return std::nullopt;
    return result;
}

SYSTEMTIME toSystemTime(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    return {static_cast<WORD>(d.year()),          static_cast<WORD>(d.month()),
            static_cast<WORD>(d.dayOfWeek() % 7), static_cast<WORD>(d.day()),
            static_cast<WORD>(t.hour()),          static_cast<WORD>(t.minute()),
            static_cast<WORD>(t.second()),        0};
}

// What ends a field's digits and moves on to the next field: 2026/1/7, 2026-1-7, 2026.1.7,
// 2026 1 7, 2026年1月7日 (full-width forms are folded to these first).
bool endsAField(QChar c) {
    return c == u'/' || c == u'-' || c == u'.' || c == u' ' || c == u'年' || c == u'月';
}

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock ||
           key == Qt::Key_NumLock;
}

const QColor kSaturday(0x00, 0x00, 0xE0);
const QColor kSunday(0xE0, 0x00, 0x00);

// The picker: long or short date with a drop-down calendar or up-down arrows, or the time of
// day, written the way Japanese Windows writes them.
class DateTimePick : public QDateTimeEdit {
public:
    DateTimePick(DWORD style, const DateTime& now, QWidget* parent) : QDateTimeEdit(parent) {
        setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
        setUtc(*this);
        setDateTimeRange(kEarliest, kLatest);
        typesDates_ = (style & DTS_TIMEFORMAT) != DTS_TIMEFORMAT;
        if (!typesDates_) {
            setDisplayFormat(QStringLiteral("H:mm:ss"));
        } else {
            setDisplayFormat((style & DTS_LONGDATEFORMAT) == DTS_LONGDATEFORMAT
                                 ? QStringLiteral("yyyy年M月d日")
                                 : QStringLiteral("yyyy/MM/dd"));
            // The calendar is made when it is first opened: made earlier, it would tell screen
            // readers of a focus it does not have, at once and at every change of the date.
            setCalendarPopup((style & DTS_UPDOWN) == 0);
        }
        // Screen readers tell a new value of a spin box by its number, which a date has not: it
        // gets its day number, so that every change of the date is spoken.
        connect(this, &QDateTimeEdit::dateTimeChanged, this,
                [this](const QDateTime& dt) { setProperty("value", dt.date().toJulianDay()); });
        setDateTime(toQDateTime(now));
        setProperty("value", date().toJulianDay());
        // A click in the text ends the typing of a field first, as leaving it does.
        lineEdit()->installEventFilter(this);

        const QPalette pal = palette();
        colors[MCSC_TEXT] = toColorRef(pal.color(QPalette::Text));
        colors[MCSC_TITLEBK] = toColorRef(pal.color(QPalette::Highlight));
        colors[MCSC_TITLETEXT] = toColorRef(pal.color(QPalette::HighlightedText));
        colors[MCSC_MONTHBK] = toColorRef(pal.color(QPalette::Base));
        colors[MCSC_TRAILINGTEXT] = toColorRef(pal.color(QPalette::Disabled, QPalette::Text));
    }

    LRESULT message(UINT msg, WPARAM wParam, LPARAM lParam) {
        switch (msg) {
        case DTM_GETSYSTEMTIME:
            if (lParam == 0)
                return GDT_ERROR;
            *reinterpret_cast<SYSTEMTIME*>(lParam) = toSystemTime(dateTime());
            return static_cast<LRESULT>(GDT_VALID);
        case DTM_SETSYSTEMTIME: {
            if (wParam != GDT_VALID || lParam == 0)
                return 0; // no "none" state without DTS_SHOWNONE
            const auto dt = fromSystemTime(*reinterpret_cast<const SYSTEMTIME*>(lParam));
            if (!dt)
                return 0;
            typed_.reset(); // the date set wins over a field half typed
            setDateTime(*dt);
            return 1;
        }
        case DTM_GETRANGE: {
            if (lParam == 0)
                return 0;
            auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
            range[0] = minBound ? toSystemTime(*minBound) : SYSTEMTIME{};
            range[1] = maxBound ? toSystemTime(*maxBound) : SYSTEMTIME{};
            return static_cast<LRESULT>((minBound ? GDTR_MIN : 0) | (maxBound ? GDTR_MAX : 0));
        }
        case DTM_SETRANGE:
            return setRange(wParam, reinterpret_cast<const SYSTEMTIME*>(lParam));
        case DTM_SETMCCOLOR: {
            if (wParam < MCSC_TEXT || wParam > MCSC_TRAILINGTEXT)
                return -1;
            const COLORREF old = colors[wParam];
            colors[wParam] = static_cast<COLORREF>(lParam) & 0x00FFFFFF;
            applyColors();
            return static_cast<LRESULT>(old);
        }
        case DTM_GETMCCOLOR:
            if (wParam < MCSC_TEXT || wParam > MCSC_TRAILINGTEXT)
                return -1;
            return static_cast<LRESULT>(colors[wParam]);
        default:
            return 0;
        }
    }

    // The digit fields take the keys directly, even while an input method is on.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        return query == Qt::ImEnabled ? QVariant(false) : QDateTimeEdit::inputMethodQuery(query);
    }

protected:
    // F4 and Alt+Down open the calendar, as on the picker's arrow. The date's fields are typed
    // as typeDate says; any other key works on the date the fields then hold.
    void keyPressEvent(QKeyEvent* event) override {
        const bool f4 = event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier;
        const bool altDown = event->key() == Qt::Key_Down &&
                             (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
        if (calendarPopup() && (f4 || altDown)) {
            finishTyping();
            openCalendar();
            return;
        }
        if (typesDates_ && typeDate(event))
            return;
        if (event->key() == Qt::Key_Escape)
            finishTyping(false);
        else if (!isModifierKey(event->key()))
            finishTyping();
        // A field filled up (two digits of the time) moves on to the next by itself; a Tab right
        // after that must not skip the field it moved to.
        const int section = currentSectionIndex();
        const bool digit = event->text().size() == 1 && event->text().front().isDigit();
        QDateTimeEdit::keyPressEvent(event);
        if (event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab)
            movedOnByItself_ = digit && currentSectionIndex() != section;
    }

    bool focusNextPrevChild(bool next) override {
        const bool swallow = next && movedOnByItself_;
        movedOnByItself_ = false;
        if (swallow)
            return true;
        finishTyping();
        refused_ = false;
        return QDateTimeEdit::focusNextPrevChild(next);
    }

    void focusInEvent(QFocusEvent* event) override {
        movedOnByItself_ = false;
        refused_ = false;
        QDateTimeEdit::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override {
        finishTyping();
        QDateTimeEdit::focusOutEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        movedOnByItself_ = false;
        finishTyping();
        refused_ = false;
        QDateTimeEdit::mousePressEvent(event);
        adoptCalendar();
    }

#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* event) override {
        finishTyping();
        QDateTimeEdit::wheelEvent(event);
    }
#endif

    // While the calendar is hidden its day table reports nothing: every change of the date moves
    // the table's current cell, which Qt announces as a focus on that cell.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == calendarWindow_ &&
            (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            silenceCalendar(event->type() == QEvent::Hide);
        if (watched == lineEdit() && (event->type() == QEvent::MouseButtonPress ||
                                      event->type() == QEvent::MouseButtonDblClick)) {
            movedOnByItself_ = false;
            finishTyping();
            refused_ = false;
        }
        return QDateTimeEdit::eventFilter(watched, event);
    }

private:
    // A date typed as people write it. Each field takes its digits, shown as typed, and the date
    // follows at once where they already mean what they will (a month, a day, an era year). A
    // field is done when it can take no more (four year digits, 2 to 9 for the month, two digits
    // or 元 for an era year, or one where no second could follow: H4), when a / - . blank 年 or
    // 月 follows its digits, or when it is left (Tab, Right, Left, a click, Enter, the arrows): a
    // year of one or two digits then means a year of the system's two-digit window (26 is 2026).
    // An era's letter or name before the year (R6, H31, 令和6, 平成元) gives the Gregorian year of
    // that era year. What the picker cannot show (a year before 1601, H32, month 13, 2月29日 in
    // 2027) leaves the field as it was, with a beep; one that filled up stays selected and drops
    // the digits typed after it until the field is left on purpose (a separator, Tab, an arrow)
    // or typed again (Backspace), so that none of them goes into another field. A field done
    // writes the date in the picker's own form again. A separator or Right right after a field
    // that moved on by itself does not skip the next field, as Tab does not.
    bool typeDate(QKeyEvent* event) {
        if ((event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier)
            return false;
        const std::optional<DateField> field = fieldAt(currentSectionIndex());
        if (!field)
            return false;
        const QString text = event->text().normalized(QString::NormalizationForm_KC);
        const bool character = text.size() == 1 && text.front().isPrint();
        if (character && refused_ && !endsAField(text.front()))
            return true;
        if (!character && !isModifierKey(event->key()))
            refused_ = false;
        const int key = event->key();
        if (key == Qt::Key_Right || key == Qt::Key_Left) {
            const int step = key == Qt::Key_Right ? 1 : -1;
            if (!std::exchange(movedOnByItself_, false) || step < 0)
                moveOn(step);
            return true;
        }
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            movedOnByItself_ = false;
            if (!typed_)
                startTyping(*field); // the field emptied, to be typed afresh
            else
                typed_->backspace();
            followTyped();
            return true;
        }
        if (!character)
            return false;
        const QChar c = text.front();
        if (endsAField(c)) {
            if (!std::exchange(movedOnByItself_, false) &&
                (refused_ || (typed_ && !typed_->empty())))
                moveOn(1);
            return true;
        }
        movedOnByItself_ = false;
        if (!typed_)
            startTyping(*field);
        if (!typed_->type(c)) {
            if (typed_->empty())
                typed_.reset();
            return true; // not a character this field takes
        }
        followTyped();
        if (typed_->full()) {
            const int at = currentSectionIndex();
            if (finishTyping()) {
                selectField(at + 1);
                movedOnByItself_ = currentSectionIndex() != at;
            }
        }
        return true;
    }

    std::optional<DateField> fieldAt(int index) const {
        switch (sectionAt(index)) {
        case YearSection:
            return DateField::Year;
        case MonthSection:
            return DateField::Month;
        case DaySection:
            return DateField::Day;
        default:
            return std::nullopt;
        }
    }

    void startTyping(DateField field) {
        beforeTyping_ = dateTime();
        const int largest = field == DateField::Year    ? 9999
                            : field == DateField::Month ? 12
                                                        : date().daysInMonth();
        typed_.emplace(field, largest);
    }

    // The date with the field as typed (a day past the month's end moved back to its last day,
    // as 3月31日 with April typed); none when the picker cannot show it.
    std::optional<QDateTime> typedDate() const {
        const std::optional<int> value = typed_->value(TwoDigitYearMax());
        if (!value)
            return std::nullopt;
        const QDate before = beforeTyping_.date();
        int year = before.year(), month = before.month(), day = before.day();
        (typed_->field() == DateField::Year    ? year
         : typed_->field() == DateField::Month ? month
                                               : day) = *value;
        const QDate first(year, month, 1);
        if (!first.isValid())
            return std::nullopt;
        const QDateTime typed = utcDateTime(QDate(year, month, std::min(day, first.daysInMonth())),
                                            beforeTyping_.time());
        if (typed < minimumDateTime() || typed > maximumDateTime())
            return std::nullopt;
        return typed;
    }

    // After each character the date is what the field means already, or the one it had.
    void followTyped() {
        if (typed_->settled()) {
            const QDateTime next = typedDate().value_or(beforeTyping_);
            if (next != dateTime())
                setDateTime(next);
        }
        showTyped();
    }

    // The field's characters as typed in place of its value, selected.
    void showTyped() {
        const QChar letter = typed_->field() == DateField::Year    ? u'y'
                             : typed_->field() == DateField::Month ? u'M'
                                                                   : u'd';
        const QString format = displayFormat();
        const qsizetype start = format.indexOf(letter);
        if (start < 0)
            return;
        qsizetype end = start;
        while (end < format.size() && format[end] == letter)
            ++end;
        const QString shown = typed_->shown();
        const QString quoted = shown.isEmpty() ? QString() : u'\'' + shown + u'\'';
        const QString text =
            locale().toString(dateTime(), format.left(start) + quoted + format.mid(end));
        const qsizetype at = locale().toString(dateTime(), format.left(start)).size();
        QLineEdit* edit = lineEdit();
        // Qt's own view of the text stays the date's until the field is done: it is neither told
        // of the text nor asked to check it (it would write a lone 0 as 0000).
        const QSignalBlocker blocker(edit);
        const QValidator* validator = edit->validator();
        edit->setValidator(nullptr);
        edit->setText(text);
        edit->setValidator(validator);
        edit->setSelection(static_cast<int>(at), static_cast<int>(shown.size()));
    }

    // Ends the typing of the field: the date with it when the picker can show it (keep), or the
    // date as it was before; either way written in the picker's own form, the field selected.
    // False when what was typed could not be taken.
    bool finishTyping(bool keep = true) {
        if (!typed_)
            return true;
        const std::optional<QDateTime> typed = keep ? typedDate() : std::nullopt;
        const bool anything = !typed_->empty();
        typed_.reset();
        const int at = currentSectionIndex();
        setDateTime(typed.value_or(beforeTyping_));
        selectField(at);
        if (typed || !anything || !keep)
            return true;
        refused_ = true;
        QApplication::beep();
        return false;
    }

    // Leaves the field for the next one (step 1) or the one before (-1), the field done first.
    void moveOn(int step) {
        finishTyping();
        refused_ = false;
        selectField(currentSectionIndex() + step);
    }

    void selectField(int index) {
        if (index < 0 || index >= sectionCount())
            return;
        setCurrentSectionIndex(index);
        setSelectedSection(sectionAt(index));
    }

    QCalendarWidget* madeCalendar() const {
        return findChild<QCalendarWidget*>();
    }

    // Opens the calendar the way a click on the arrow does.
    void openCalendar() {
        QStyleOptionComboBox opt;
        opt.initFrom(this);
        opt.editable = true;
        opt.subControls = QStyle::SC_All;
        const QPoint arrow =
            style()
                ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this)
                .center();
        QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        mousePressEvent(&press);
    }

    // The calendar just made: Japanese, Sunday first, in the colours asked for.
    void adoptCalendar() {
        QCalendarWidget* calendar = madeCalendar();
        if (calendar == nullptr || calendar->window() == calendarWindow_)
            return;
        calendar->setLocale(locale());
        calendar->setFirstDayOfWeek(locale().firstDayOfWeek());
        writeTitleYearFirst(calendar);
        ExposeDaysAsList(calendar); // each move heard as the date chosen
        applyColors();
        calendarWindow_ = calendar->window();
        calendarWindow_->installEventFilter(this);
        silenceCalendar(!calendarWindow_->isVisible());
    }

    // The title reads 2026年12月, as Japanese calendars write it, not Qt's "12月 2026": the
    // year (its button, and the box that edits it) goes before the month, the button with 年.
    static void writeTitleYearFirst(QCalendarWidget* calendar) {
        auto* bar = calendar->findChild<QWidget*>(qtcalendar::kNavigationBar);
        auto* month = calendar->findChild<QToolButton*>(qtcalendar::kMonthButton);
        auto* year = calendar->findChild<QToolButton*>(qtcalendar::kYearButton);
        auto* yearEdit = calendar->findChild<QSpinBox*>(qtcalendar::kYearEdit);
        auto* row = bar != nullptr ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
        if (row == nullptr || month == nullptr || year == nullptr || yearEdit == nullptr)
            return;
        row->removeWidget(year);
        row->removeWidget(yearEdit);
        row->insertWidget(row->indexOf(month), yearEdit);
        row->insertWidget(row->indexOf(yearEdit), year);
        // Qt writes the button's text at each change of page and when the year box closes (the
        // box keeps its bare number: Qt reads the year back from its text).
        const auto writeYear = [year, calendar] {
            year->setText(QString::number(calendar->yearShown()) + u'年');
        };
        writeYear();
        QObject::connect(calendar, &QCalendarWidget::currentPageChanged, year, writeYear);
        QObject::connect(yearEdit, &QSpinBox::editingFinished, year, writeYear);
    }

    void silenceCalendar(bool silent) {
        QCalendarWidget* calendar = madeCalendar();
        auto* days = calendar != nullptr
                         ? calendar->findChild<QAbstractItemView*>(qtcalendar::kCalendarView)
                         : nullptr;
        if (days != nullptr && days->selectionModel() != nullptr)
            days->selectionModel()->blockSignals(silent);
    }

    // A bound whose flag is missing is removed, as the message defines the whole range.
    LRESULT setRange(WPARAM flags, const SYSTEMTIME* range) {
        if (range == nullptr && flags != 0)
            return 0;
        std::optional<QDateTime> lo, hi;
        if (flags & GDTR_MIN) {
            lo = fromSystemTime(range[0]);
            if (!lo)
                return 0;
        }
        if (flags & GDTR_MAX) {
            hi = fromSystemTime(range[1]);
            if (!hi)
                return 0;
        }
        minBound = lo;
        maxBound = hi;
        setDateTimeRange(minBound.value_or(kEarliest), maxBound.value_or(kLatest));
        return 1;
    }

    // The pop-up calendar takes the colours through its palette (month background, day numbers,
    // neighbouring months), its weekday formats (weekdays in the text colour) and
    // the palette of its navigation bar (title).
    void applyColors() {
        QCalendarWidget* calendar = madeCalendar();
        if (calendar == nullptr)
            return;
        QPalette pal = calendar->palette();
        pal.setColor(QPalette::Base, toQColor(colors[MCSC_MONTHBK]));
        pal.setColor(QPalette::Text, toQColor(colors[MCSC_TEXT]));
        pal.setColor(QPalette::Disabled, QPalette::Text, toQColor(colors[MCSC_TRAILINGTEXT]));
        calendar->setPalette(pal);
        // Weekdays in the text colour, Saturdays blue and Sundays red, as Japanese calendars.
        for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
            QTextCharFormat dayFormat;
            dayFormat.setForeground(day == Qt::Saturday ? kSaturday
                                    : day == Qt::Sunday ? kSunday
                                                        : toQColor(colors[MCSC_TEXT]));
            calendar->setWeekdayTextFormat(static_cast<Qt::DayOfWeek>(day), dayFormat);
        }
        if (auto* title = calendar->findChild<QWidget*>(qtcalendar::kNavigationBar)) {
            QPalette titlePal = title->palette();
            titlePal.setColor(QPalette::Highlight, toQColor(colors[MCSC_TITLEBK]));
            titlePal.setColor(QPalette::HighlightedText, toQColor(colors[MCSC_TITLETEXT]));
            title->setPalette(titlePal);
        }
    }

    bool typesDates_ = false;         // a date picker, not the time of day
    bool movedOnByItself_ = false;    // the last key filled a field and the next one took over
    std::optional<TypedField> typed_; // the field being typed, until it is done
    bool refused_ = false;            // a filled field was refused: its digits are dropped
    QDateTime beforeTyping_;          // the date when its typing began
    std::optional<QDateTime> minBound, maxBound;
    std::array<COLORREF, MCSC_TRAILINGTEXT + 1> colors{};
    QPointer<QWidget> calendarWindow_; // the calendar's pop-up, once made
};

} // namespace

QWidget* MakeDateTimePick(DWORD style, const DateTime& now, QWidget* parent) {
    return new DateTimePick(style, now, parent);
}

LRESULT SendToDateTimePick(QWidget* picker, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* pick = dynamic_cast<DateTimePick*>(picker);
    return pick != nullptr ? pick->message(msg, wParam, lParam) : 0;
}

} // namespace kalnor::platform
