#pragma once
// The date calculation dialog: two date pickers, both dates in the Japanese era calendar and the
// number of days between them.
#include "datecalc/cdatetimepicker.h"
#include "platform/dates.h"

#include <QWidget>

#include <array>

class QFrame;
class QLabel;
class QTimer;

namespace kalnor {

class HizukeForm : public QWidget {
    Q_OBJECT
public:
    // A window of its own; the parent only owns it and keeps it out of the taskbar.
    explicit HizukeForm(platform::Clock clock, QWidget* parent = nullptr);
    ~HizukeForm() override;

    void UpdateLabels();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Timer1_Timer();

    QFrame* picDate;
    std::array<QLabel*, 2> Label1;
    QFrame* picDate2;
    QLabel* Label2;
    QLabel* Label3;
    QTimer* Timer1;

    cDateTimePicker picker1;
    cDateTimePicker picker2;
    platform::DateTime loadValue1;
    platform::DateTime loadValue2;
    // What the labels show now, so that an unchanged tick formats nothing.
    platform::DateTime shownValue1;
    platform::DateTime shownValue2;
};

} // namespace kalnor
