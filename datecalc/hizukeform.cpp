#include "datecalc/hizukeform.h"

#include "platform/desktop/accessible.h"
#include "platform/desktop/fonts.h"
#include "platform/desktop/onscreen.h"
#include "platform/desktop/pictures.h"
#include "platform/winapi/twips.h"

#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QTimer>

#include <utility>

namespace kalnor {

using platform::DateTime;

namespace {

// The dialog's client area in twips, the layout's reference size.
constexpr int kClientWidth = 2985;
constexpr int kClientHeight = 2025;
constexpr int kTimerInterval = 100; // ms

const QColor kLabel3Back(0xE0, 0xE0, 0xE0);

DateTime dateOf(const DateTime& d) {
    return {d.Year, d.Month, d.Day, 0, 0, 0};
}

QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

} // namespace

HizukeForm::HizukeForm(platform::Clock clock, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      picker1(clock), picker2(std::move(clock)) {
    setAttribute(Qt::WA_DeleteOnClose);
    platform::KeepOnScreen(this);
    setWindowTitle(kHizukeCaption);
    setWindowIcon(platform::Picture(QStringLiteral("hizuke")));
    // The pickers size their hosts from this font, so it is set before they are placed.
    setFont(QFont(platform::kGothic, 9));
    twips_ = platform::TwipsGeometry::Of(this);
    setFixedSize(platform::TwipsToPixels(kClientWidth, twips_.perPixelX),
                 platform::TwipsToPixels(kClientHeight, twips_.perPixelY));

    picDate = new QFrame(this);
    twips_.place(picDate, 120, 120, 2775, 255);
    Label1[0] = label(QStringLiteral("Label1"), this);
    twips_.place(Label1[0], 120, 480, 2775, 255);
    picDate2 = new QFrame(this);
    twips_.place(picDate2, 120, 840, 2775, 255);
    Label1[1] = label(QStringLiteral("Label1"), this);
    twips_.place(Label1[1], 120, 1200, 2775, 255);
    // Label3 overlaps Label2 and is made later, so it lies above it.
    Label2 = label(kInterval, this);
    twips_.place(Label2, 0, 1680, 1215, 255);
    Label3 = label(QStringLiteral("Label3"), this);
    twips_.place(Label3, 480, 1680, 1575, 255);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label3->setAutoFillBackground(true);
    QPalette pal = Label3->palette();
    pal.setColor(QPalette::Window, kLabel3Back);
    Label3->setPalette(pal);

    // The pickers are named after their hosts (which then lose the name, see Form_Load).
    picDate->setAccessibleName(kFirstDateName);
    picDate2->setAccessibleName(kSecondDateName);
    // The hosts hand the focus to their pickers; see Form_Load.
    for (QFrame* host : {picDate, picDate2})
        host->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setInterval(kTimerInterval);
    connect(Timer1, &QTimer::timeout, this, &HizukeForm::Timer1_Timer);

    Form_Load();
}

HizukeForm::~HizukeForm() = default;

void HizukeForm::Form_Load() {
    picker1.setStyle(0);
    picker1.setPictureBox(picDate);
    picker1.Create();
    picker2.setStyle(0);
    picker2.setPictureBox(picDate2);
    picker2.Create();
    // Focus given to a host goes straight to its picker, which is itself in the Tab order: a
    // host that took the focus first would be what screen readers present, not the picker.
    // A host keeping the name would be read as a frame of its own around its picker, the name
    // said twice.
    for (QFrame* host : {picDate, picDate2}) {
        host->setFocusPolicy(Qt::NoFocus);
        if (auto* control = host->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            host->setFocusProxy(control);
        host->setAccessibleName(QString());
    }
    UpdateLabels();

    // Centred on the screen by the outer size, in whole twips.
    twips_.centre(this, QSize(platform::OuterWidthTwips(width(), twips_.perPixelX),
                              platform::OuterHeightTwips(height(), twips_.perPixelY)));

    Timer1->start();
}

// A tick recomputes the labels whenever a picker's date is not the one they show, including a
// date changed and then set back to the one the dialog opened on.
void HizukeForm::Timer1_Timer() {
    const DateTime d1 = dateOf(picker1.Value());
    const DateTime d2 = dateOf(picker2.Value());
    if (d1 != shown1_ || d2 != shown2_)
        showDates(d1, d2);
}

void HizukeForm::UpdateLabels() {
    showDates(dateOf(picker1.Value()), dateOf(picker2.Value()));
}

void HizukeForm::showDates(const DateTime& d1, const DateTime& d2) {
    const QString days = QString::number(platform::DateDiffDays(d1, d2)) + kDays;
    Label3->setText(days);
    // Read as what it is, the interval, rather than as a bare number.
    Label3->setAccessibleName(kInterval + QLatin1Char(' ') + days);
    Label1[0]->setText(platform::Format(d1, platform::kEra));
    Label1[1]->setText(platform::Format(d2, platform::kEra));
    // Screen readers speak neither label of themselves: each picker carries its date in the era
    // calendar and the interval, heard when it takes the focus, and a change is announced.
    const std::pair<QFrame*, QLabel*> pickers[] = {{picDate, Label1[0]}, {picDate2, Label1[1]}};
    for (const auto& [host, era] : pickers) {
        const QString heard = era->text() + QStringLiteral("、") + Label3->accessibleName();
        if (QWidget* picker = host->focusProxy()) {
            picker->setAccessibleDescription(heard);
            if (picker->hasFocus() && isVisible())
                platform::Announce(this, heard, platform::Notice::News);
        }
    }
    shown1_ = d1;
    shown2_ = d2;
}

bool HizukeForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == picDate)
            picker1.GotFocus();
        else if (watched == picDate2)
            picker2.GotFocus();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kalnor
