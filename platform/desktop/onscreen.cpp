#include "platform/desktop/onscreen.h"

#include "platform/desktop/screenplace.h"
#include "platform/os/nativewindow.h"
#include "platform/winapi/twips.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace kalnor::platform {

namespace {

// The native window, once there is one.
const QWindow* nativeOf(const QWidget* window) {
    const QWindow* native = window != nullptr ? window->windowHandle() : nullptr;
    return native != nullptr && native->handle() != nullptr ? native : nullptr;
}

// The frame's margins as the window system has told them; none while it has told nothing.
QMargins toldMargins(const QWindow* native) {
    if (native == nullptr)
        return {};
    const std::optional<QMargins> drawn = DrawnFrameMargins(native->winId());
    if (!drawn)
        return native->frameMargins();
    // The system's pixels in Qt's, rounded up: a frame is never taken as thinner than it is.
    const qreal ratio = native->devicePixelRatio();
    const auto up = [ratio](int pixels) { return static_cast<int>(std::ceil(pixels / ratio)); };
    return {up(drawn->left()), up(drawn->top()), up(drawn->right()), up(drawn->bottom())};
}

// A frame as the layout counts it: equal borders of half its width, the rest of its height on
// top.
QMargins layoutMargins(const QWidget* window) {
    const TwipsGeometry twips = TwipsGeometry::Of(window);
    const int side = kFrameWidthTwips / 2;
    return {side / twips.perPixelX, (kFrameHeightTwips - side) / twips.perPixelY,
            side / twips.perPixelX, side / twips.perPixelY};
}

// Watches one window: its shows, and its first exposure after each show.
class ScreenKeeper : public QObject {
public:
    ScreenKeeper(QWidget* window, QWidget* centreOver)
        : QObject(window), window_(window), centreOver_(centreOver) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show && !event->spontaneous()) {
            // Sent before the window is put on the screen: the moves land before it shows.
            if (centreOver_ != nullptr && centreOver_->isVisible()) {
                const QRect frame = ExpectedFrame(window_);
                moveFrameTo(
                    frame,
                    frame.translated(ExpectedFrame(centreOver_->window()).center() - frame.center())
                        .topLeft());
            }
            place();
            if (QWindow* native = window_->windowHandle(); native != nullptr && !exposure_) {
                exposure_ = native;
                native->installEventFilter(this);
            }
        } else if (watched == exposure_ && event->type() == QEvent::Expose &&
                   exposure_->isExposed()) {
            // Some window systems tell the real frame only once the window is on the screen.
            exposure_->removeEventFilter(this);
            exposure_ = nullptr;
            if (ExpectedFrame(window_) != placedFrame_)
                place();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void place() {
        QList<QRect> areas;
        for (const QScreen* s : QGuiApplication::screens())
            areas.append(s->availableGeometry());
        const QRect frame = ExpectedFrame(window_);
        if (const std::optional<QPoint> at = PlaceOnOneScreen(areas, frame))
            moveFrameTo(frame, *at);
        placedFrame_ = ExpectedFrame(window_);
    }
    // The frame's top-left corner to topLeft, by where the client area goes: Qt's idea of the
    // frame may differ from the drawn one, and its widget geometry lag behind the native one.
    void moveFrameTo(const QRect& frame, QPoint topLeft) {
        if (topLeft == frame.topLeft())
            return;
        const QMargins told = toldMargins(nativeOf(window_));
        const QPoint qtFrame = window_->geometry().topLeft() - window_->pos();
        const QPoint client = topLeft + (told.isNull() ? qtFrame : QPoint(told.left(), told.top()));
        window_->move(client - qtFrame);
    }

    QWidget* window_;
    QPointer<QWidget> centreOver_;
    QPointer<QWindow> exposure_; // watched for the first exposure after a show
    QRect placedFrame_;          // the frame as it was expected when last placed
};

} // namespace

QRect ExpectedFrame(const QWidget* window) {
    const QWindow* native = nativeOf(window);
    if (const QMargins told = toldMargins(native); !told.isNull())
        return native->geometry().marginsAdded(told);
    // Not told yet: its owner's frame (the same window system draws both), else the layout's.
    QMargins expected;
    if (const QWidget* owner = window->parentWidget(); owner != nullptr)
        expected = toldMargins(nativeOf(owner->window()));
    if (expected.isNull())
        expected = layoutMargins(window);
    return {window->pos(), window->size().grownBy(expected)};
}

void KeepOnScreen(QWidget* window, QWidget* centreOver) {
    new ScreenKeeper(window, centreOver);
}

} // namespace kalnor::platform
