#pragma once
// The date calculation dialog "日付計算": two date pickers, both dates in the Japanese era
// calendar and the number of days between them. Positions and sizes are in twips; the
// reference size is the client area, and the outer size counts the same frame as the main window.
#include "datecalc/cdatetimepicker.h"
#include "platform/winapi/dates.h"
#include "platform/winapi/twips.h"

#include <QDialog>

#include <array>

class QFrame;
class QLabel;
class QTimer;

namespace kalnor {

inline const QString kHizukeCaption = QStringLiteral("日付計算");
inline const QString kInterval = QStringLiteral("間隔");
inline const QString kDays = QStringLiteral("日");
// What screen readers call the two pickers.
inline const QString kFirstDateName = QStringLiteral("開始日");
inline const QString kSecondDateName = QStringLiteral("終了日");

// A dialog (so Esc closes it and screen readers know it as one) that is never modal.
class HizukeForm : public QDialog {
    Q_OBJECT
public:
    // A window of its own that deletes itself when closed; the parent only owns it and keeps it
    // out of the taskbar. Both pickers start on the clock's date and time; the first one has the
    // keyboard when the dialog opens. QDialog::finished tells when it has been closed.
    explicit HizukeForm(platform::Clock clock, QWidget* parent = nullptr);
    ~HizukeForm() override;

    // Label3 = the days from the first date to the second, Label1(0) and Label1(1) the dates.
    void UpdateLabels();

    // Controls.
    QFrame* picDate = nullptr;       // host of the first date's picker
    std::array<QLabel*, 2> Label1{}; // the two dates in the era calendar
    QFrame* picDate2 = nullptr;      // host of the second date's picker
    QLabel* Label2 = nullptr;        // "間隔"
    QLabel* Label3 = nullptr;        // the days between the dates
    QTimer* Timer1 = nullptr;        // follows the pickers' dates

    // The pickers hosted by picDate and picDate2.
    cDateTimePicker picker1;
    cDateTimePicker picker2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Timer1_Timer();
    void showDates(const platform::DateTime& d1, const platform::DateTime& d2);

    platform::TwipsGeometry twips_; // of the screen the dialog is on
    // The dates the labels show, so that a tick with nothing changed writes nothing.
    platform::DateTime shown1_;
    platform::DateTime shown2_;
};

} // namespace kalnor
