#pragma once
// A date-time picker control inside a host picture box, reached through plain properties. The
// wrapper keeps no copy of the date: every property is a message to the control.
#include "platform/winapi/commoncontrols.h"
#include "platform/winapi/dates.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

namespace kalnor {

class cDateTimePicker {
public:
    // The clock gives the first date and time of each control Create makes.
    explicit cDateTimePicker(platform::Clock clock = platform::SystemClock());
    ~cDateTimePicker();
    cDateTimePicker(const cDateTimePicker&) = delete;
    cDateTimePicker& operator=(const cDateTimePicker&) = delete;

    // Order of use: setStyle, setPictureBox, Create; the other members need the control.
    void setPictureBox(QWidget* ctlNewPictureBox);
    void setStyle(std::int16_t intNewStyle) { style_ = intNewStyle; }

    // 0 long date with calendar, 1 short date with calendar, 2 and 3 the same with up-down
    // arrows, 4 time of day; any other style leaves the wrapper without a control.
    void Create();
    platform::HWND hWnd() const { return hWnd_; }
    void GotFocus();

    platform::DateTime Value() const;
    void setValue(const platform::DateTime& dtmNewValue);
    platform::DateTime Min() const;
    void setMin(const platform::DateTime& dtmNewMin);
    platform::DateTime Max() const;
    void setMax(const platform::DateTime& dtmNewMax);

    platform::COLORREF CalendarBackColor() const;
    void setCalendarBackColor(platform::COLORREF lngNewColor);
    platform::COLORREF CalendarForeColor() const;
    void setCalendarForeColor(platform::COLORREF lngNewColor);
    platform::COLORREF CalendarTitleBackColor() const;
    void setCalendarTitleBackColor(platform::COLORREF lngNewColor);
    platform::COLORREF CalendarTitleForeColor() const;
    void setCalendarTitleForeColor(platform::COLORREF lngNewColor);
    platform::COLORREF CalendarTrailingColor() const;
    void setCalendarTrailingColor(platform::COLORREF lngNewColor);

    // The host's position and size, in twips.
    std::int32_t Left() const;
    void setLeft(std::int32_t lngNewLeft);
    std::int32_t Top() const;
    void setTop(std::int32_t lngNewTop);
    std::int32_t Width() const;
    void setWidth(std::int32_t lngNewWidth);
    std::int32_t Height() const;
    void setHeight(std::int32_t lngNewHeight);

private:
    platform::COLORREF color(platform::WPARAM part) const;
    void setColor(platform::WPARAM part, platform::COLORREF lngNewColor);
    void setBound(int index, const platform::DateTime& d);
    platform::DateTime bound(int index) const;
    void fitControl();

    platform::Clock clock_;
    QPointer<QWidget> pictureBox_;
    platform::HWND hWnd_ = 0;
    std::int16_t style_ = 0;
};

} // namespace kalnor
