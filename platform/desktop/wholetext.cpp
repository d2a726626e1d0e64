#include "platform/desktop/wholetext.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace kalnor::platform {
namespace {

// QLineEdit keeps this many pixels free on each side of its text, inside the frame.
constexpr int kTextMargin = 2;

class WholeText : public QObject {
public:
    explicit WholeText(QLineEdit* box) : QObject(box), box_(box), own_(box->font()) {
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, &WholeText::fit);
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FontChange:
            if (!fitting_) {
                own_ = box_->font(); // set from outside: the box's own font from now on
                fit();
            }
            break;
        case QEvent::Resize:
        case QEvent::StyleChange:
        case QEvent::ScreenChangeInternal:
            fit();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The pixels the box has for its text, as it lays out one: its contents inside the frame,
    // less its margins.
    int textArea() const {
        QStyleOptionFrame frame;
        frame.initFrom(box_);
        frame.rect = box_->contentsRect();
        frame.lineWidth =
            box_->hasFrame()
                ? box_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box_)
                : 0;
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Sunken;
        const QRect r = box_->style()
                            ->subElementRect(QStyle::SE_LineEditContents, &frame, box_)
                            .marginsRemoved(box_->textMargins());
        return r.width() - 2 * kTextMargin;
    }

    // Whether the box shows the text in this font without scrolling: the text's advance, the
    // caret's pixel and the font's overhang on either side within the area (with a pixel to
    // spare for rounding).
    bool fits(const QFont& font, const QString& text, int area) const {
        const QFontMetrics whole(font, box_);
        const qreal advance = QFontMetricsF(font, box_).horizontalAdvance(text);
        const int overhang =
            std::max(0, -whole.minLeftBearing()) + std::max(0, -whole.minRightBearing());
        return std::ceil(advance) + 2 + overhang <= area;
    }

    void fit() {
        const QString text = box_->text();
        const int area = textArea();
        QFont font = own_;
        if (!fits(own_, text, area) && area > 0) {
            // Unhinted, so that the advances shrink with the size however small it gets.
            font.setHintingPreference(QFont::PreferNoHinting);
            const qreal advance =
                std::max<qreal>(1, QFontMetricsF(own_, box_).horizontalAdvance(text));
            const qreal own =
                own_.pointSizeF() > 0 ? own_.pointSizeF() : QFontInfo(own_).pointSizeF();
            qreal size = std::max(kSmallest, own * (area - 2) / advance);
            font.setPointSizeF(size);
            while (!fits(font, text, area) && size > kSmallest) {
                size = std::max(kSmallest, size * 0.95);
                font.setPointSizeF(size);
            }
        }
        if (box_->font() == font)
            return;
        fitting_ = true;
        box_->setFont(font);
        fitting_ = false;
    }

    static constexpr qreal kSmallest = 0.25; // points: a size Qt still draws

    QLineEdit* box_;
    QFont own_; // the font of a text that fits
    bool fitting_ = false;
};

} // namespace

void ShowTextWhole(QLineEdit* box) {
    new WholeText(box);
}

} // namespace kalnor::platform
