/*
 * Wraps a native date-time picker window that is a child of a Qt host widget. Create builds the
 * window from the stored style and the host's size; dates, bounds and colours then travel as
 * messages through hWnd_, with SYSTEMTIME records converted at the edge. Position and size belong
 * to the host and are given in twips, while Qt and the window calls take pixels, so each accessor
 * converts by the host's twips per pixel.
 */
#include "datecalc/cdatetimepicker.h"

#include "platform/winapi/twips.h"

#include <QFontMetrics>
#include <QFrame>

#include <utility>

namespace kalnor {

using namespace platform;

namespace {

SYSTEMTIME toSystemTime(const DateTime& d) {
    // Value-initialised, so the milliseconds, which DateTime does not supply here, go out as 0.
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(d.Year);
    st.wMonth = static_cast<WORD>(d.Month);
    st.wDayOfWeek = static_cast<WORD>(WeekdayOf(d));
    st.wDay = static_cast<WORD>(d.Day);
    st.wHour = static_cast<WORD>(d.Hour);
    st.wMinute = static_cast<WORD>(d.Minute);
    st.wSecond = static_cast<WORD>(d.Second);
    return st;
}

// Through the date conversion of text, as the control's record may be empty (an unset bound):
// that gives a zero DateTime, which is no date.
DateTime fromSystemTime(const SYSTEMTIME& st) {
    // Weekday and milliseconds are not carried over. A record for 5 March 2024, 07:08:09 becomes
    // "2024/3/5 7:8:9", year first and without padding.
    const QString text = QStringLiteral("%1/%2/%3 %4:%5:%6")
                             .arg(st.wYear)
                             .arg(st.wMonth)
                             .arg(st.wDay)
                             .arg(st.wHour)
                             .arg(st.wMinute)
                             .arg(st.wSecond);
    return DateFromText(text).value_or(DateTime{});
}

LPARAM param(void* p) {
    return reinterpret_cast<LPARAM>(p);
}

} // namespace

cDateTimePicker::cDateTimePicker(Clock clock) : clock_(std::move(clock)) {}

cDateTimePicker::~cDateTimePicker() {
    // The handle is 0 before Create and can outlive its window, so it is tested before destroying.
    if (IsWindow(hWnd_))
        DestroyWindow(hWnd_);
}

void cDateTimePicker::setPictureBox(QWidget* ctlNewPictureBox) {
    // Only the host is stored and resized here; an existing control stays where it is until Create
    // runs again. Null is accepted, and Create then makes no control.
    pictureBox_ = ctlNewPictureBox;
    if (pictureBox_ == nullptr)
        return;
    if (auto* frame = qobject_cast<QFrame*>(pictureBox_.data()))
        frame->setFrameShape(QFrame::NoFrame);
    // One line of the host's font with a small margin.
    const int tppY = TwipsPerPixelY(pictureBox_);
    // The height comes from the host's font at this moment, so the font has to be set beforehand.
    // With 15 twips per pixel and a 12-pixel line, 180 + 120 = 300 twips, giving a host 20 pixels
    // high.
    const int textTwips =
        pictureBox_->fontMetrics().size(Qt::TextSingleLine, QStringLiteral("|")).height() * tppY;
    pictureBox_->resize(pictureBox_->width(), (textTwips + 8 * tppY) / tppY);
}

void cDateTimePicker::Create() {
    // A repeated call replaces the control, and with it the date, bounds and colours it held.
    if (IsWindow(hWnd_))
        DestroyWindow(hWnd_);
    // Cleared before the early returns below, so that an unknown style or a missing host leaves no
    // handle to a destroyed window.
    hWnd_ = 0;

    // Registers the date picker's window class, which must exist before CreateWindowExA can name
    // it.
    const INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);

    DWORD style = 0;
    // The style bits are used only at creation, so setStyle has no effect on a control that
    // already exists.
    switch (style_) {
    case 0:
        style = WS_CHILD | WS_VISIBLE | DTS_LONGDATEFORMAT;
        break;
    case 1:
        style = WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT;
        break;
    case 2:
        style = WS_CHILD | WS_VISIBLE | DTS_LONGDATEFORMAT | DTS_UPDOWN;
        break;
    case 3:
        style = WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT | DTS_UPDOWN;
        break;
    case 4:
        style = WS_CHILD | WS_VISIBLE | DTS_TIMEFORMAT;
        break;
    default:
        return;
    }
    if (pictureBox_ == nullptr)
        return;

    const int tppX = TwipsPerPixelX(pictureBox_);
    const int tppY = TwipsPerPixelY(pictureBox_);
    // Width and Height report twips, while the window is created in pixels.
    const int width = TwipsToPixels(Width(), tppX);
    const int height = TwipsToPixels(Height(), tppY);
    // The creation data carries the clock for the control's first value.
    hWnd_ = CreateWindowExA(0, DATETIMEPICK_CLASS, "", style, 0, 0, width, height, pictureBox_,
                            nullptr, nullptr, &clock_);
}

void cDateTimePicker::GotFocus() {
    SetFocus(hWnd_);
}

DateTime cDateTimePicker::Value() const {
    SYSTEMTIME st{};
    SendMessageA(hWnd_, DTM_GETSYSTEMTIME, 0, param(&st));
    return fromSystemTime(st);
}

void cDateTimePicker::setValue(const DateTime& dtmNewValue) {
    SYSTEMTIME st = toSystemTime(dtmNewValue);
    // GDT_VALID tells the control that the record holds a date, as opposed to setting it to no
    // date.
    SendMessageA(hWnd_, DTM_SETSYSTEMTIME, GDT_VALID, param(&st));
}

DateTime cDateTimePicker::bound(int index) const {
    // Zeroed first, so a bound the control does not fill in reads as a zero DateTime. Index 0 is
    // the minimum and 1 the maximum, the order DTM_GETRANGE uses.
    SYSTEMTIME range[2]{};
    SendMessageA(hWnd_, DTM_GETRANGE, 0, param(range));
    return fromSystemTime(range[index]);
}

// Writing one bound sends the other back unchanged, flagged when it is set.
void cDateTimePicker::setBound(int index, const DateTime& d) {
    SYSTEMTIME range[2]{};
    SendMessageA(hWnd_, DTM_GETRANGE, 0, param(range));
    range[index] = toSystemTime(d);
    const WPARAM own = index == 0 ? GDTR_MIN : GDTR_MAX;
    // A year of 0 marks the other bound as unset. Setting the minimum (index 0) with no maximum
    // looks at range[1], finds year 0 and sends GDTR_MIN alone, so the empty record is not taken
    // for a date.
    const WPARAM flags = range[1 - index].wYear != 0 ? (GDTR_MIN | GDTR_MAX) : own;
    SendMessageA(hWnd_, DTM_SETRANGE, flags, param(range));
}

DateTime cDateTimePicker::Min() const {
    return bound(0);
}
void cDateTimePicker::setMin(const DateTime& dtmNewMin) {
    setBound(0, dtmNewMin);
}
DateTime cDateTimePicker::Max() const {
    return bound(1);
}
void cDateTimePicker::setMax(const DateTime& dtmNewMax) {
    setBound(1, dtmNewMax);
}

COLORREF cDateTimePicker::color(WPARAM part) const {
    // The part is one of the MCSC_ codes, which select an area of the drop-down month calendar.
    return static_cast<COLORREF>(SendMessageA(hWnd_, DTM_GETMCCOLOR, part, 0));
}

void cDateTimePicker::setColor(WPARAM part, COLORREF lngNewColor) {
    SendMessageA(hWnd_, DTM_SETMCCOLOR, part, static_cast<LPARAM>(lngNewColor));
}

COLORREF cDateTimePicker::CalendarBackColor() const {
    return color(MCSC_MONTHBK);
}
void cDateTimePicker::setCalendarBackColor(COLORREF lngNewColor) {
    setColor(MCSC_MONTHBK, lngNewColor);
}
COLORREF cDateTimePicker::CalendarForeColor() const {
    return color(MCSC_TEXT);
}
void cDateTimePicker::setCalendarForeColor(COLORREF lngNewColor) {
    setColor(MCSC_TEXT, lngNewColor);
}
COLORREF cDateTimePicker::CalendarTitleBackColor() const {
    return color(MCSC_TITLEBK);
}
void cDateTimePicker::setCalendarTitleBackColor(COLORREF lngNewColor) {
    setColor(MCSC_TITLEBK, lngNewColor);
}
COLORREF cDateTimePicker::CalendarTitleForeColor() const {
    return color(MCSC_TITLETEXT);
}
void cDateTimePicker::setCalendarTitleForeColor(COLORREF lngNewColor) {
    setColor(MCSC_TITLETEXT, lngNewColor);
}
COLORREF cDateTimePicker::CalendarTrailingColor() const {
    return color(MCSC_TRAILINGTEXT);
}
void cDateTimePicker::setCalendarTrailingColor(COLORREF lngNewColor) {
    setColor(MCSC_TRAILINGTEXT, lngNewColor);
}

std::int32_t cDateTimePicker::Left() const {
    return pictureBox_ ? pictureBox_->x() * TwipsPerPixelX(pictureBox_) : 0;
}
void cDateTimePicker::setLeft(std::int32_t lngNewLeft) {
    // Moving the host is enough: the control sits at 0, 0 inside it and travels along.
    if (pictureBox_)
        pictureBox_->move(lngNewLeft / TwipsPerPixelX(pictureBox_), pictureBox_->y());
}
std::int32_t cDateTimePicker::Top() const {
    return pictureBox_ ? pictureBox_->y() * TwipsPerPixelY(pictureBox_) : 0;
}
void cDateTimePicker::setTop(std::int32_t lngNewTop) {
    if (pictureBox_)
        pictureBox_->move(pictureBox_->x(), lngNewTop / TwipsPerPixelY(pictureBox_));
}
std::int32_t cDateTimePicker::Width() const {
    return pictureBox_ ? pictureBox_->width() * TwipsPerPixelX(pictureBox_) : 0;
}
void cDateTimePicker::setWidth(std::int32_t lngNewWidth) {
    if (!pictureBox_)
        return;
    // Integer division drops a partial pixel: at 15 twips per pixel, 2780 becomes 185 pixels, and
    // Width then reports 2775.
    pictureBox_->resize(lngNewWidth / TwipsPerPixelX(pictureBox_), pictureBox_->height());
    fitControl();
}
std::int32_t cDateTimePicker::Height() const {
    return pictureBox_ ? pictureBox_->height() * TwipsPerPixelY(pictureBox_) : 0;
}
void cDateTimePicker::setHeight(std::int32_t lngNewHeight) {
    if (!pictureBox_)
        return;
    // Overrides the one-line height chosen by setPictureBox, until that is called again.
    pictureBox_->resize(pictureBox_->width(), lngNewHeight / TwipsPerPixelY(pictureBox_));
    fitControl();
}

// The control fills its host.
void cDateTimePicker::fitControl() {
    // Has no null check of its own; its callers return early when there is no host.
    MoveWindow(hWnd_, 0, 0, Width() / TwipsPerPixelX(pictureBox_),
               Height() / TwipsPerPixelY(pictureBox_), true);
}

} // namespace kalnor
