// The caret's rest: a focused text box blinks until the spell without input ends, then shows a
// steady caret; a key or a click starts the blinking again; nothing counts while the program is
// inactive; and the flash time is left as it was found.
#include "platform/desktop/caretrest.h"

#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using kalnor::platform::CaretRest;
using namespace std::chrono_literals;

namespace {

// Timer events of the line edit's text control, which blinks the caret.
class BlinkCount : public QObject {
public:
    explicit BlinkCount(QLineEdit& edit) {
        for (QObject* child : edit.children())
            if (qstrcmp(child->metaObject()->className(), "QWidgetLineControl") == 0)
                child->installEventFilter(this);
    }
    int blinks = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Timer)
            ++blinks;
        return false;
    }
};

// How dark a picture is: the caret is drawn in the text colour.
long darkness(const QImage& image) {
    long sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += 255 - qGray(image.pixel(x, y));
    return sum;
}

class CaretRestTest : public ::testing::Test {
protected:
    // A quicker flash than the desktop's, so that the test waits less.
    void SetUp() override {
        desktopFlashTime = QGuiApplication::styleHints()->cursorFlashTime();
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
        edit.setText(QStringLiteral("12"));
        edit.show();
        edit.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
        edit.setFocus();
    }
    void TearDown() override {
        EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
        QGuiApplication::styleHints()->setCursorFlashTime(desktopFlashTime);
    }
    static void applicationState(Qt::ApplicationState state) {
        QWindowSystemInterface::handleApplicationStateChanged<
            QWindowSystemInterface::SynchronousDelivery>(state);
    }

    QImage grab() { return edit.grab().toImage(); }

    const int flashTime = 200;
    int desktopFlashTime = 0;
    QLineEdit edit;
};

} // namespace

TEST_F(CaretRestTest, RestsWithASteadyVisibleCaretAndAKeyOrClickWakesIt) {
    BlinkCount count(edit);
    // While blinking, the caret shows and hides: two pictures, the darker one with the caret.
    CaretRest rest(std::chrono::milliseconds(3 * flashTime));
    QImage on = grab(), off = on;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            off = grab();
            return off != on;
        },
        2 * flashTime));
    if (darkness(off) > darkness(on))
        std::swap(on, off);
    EXPECT_GT(count.blinks, 0);
    EXPECT_FALSE(rest.isResting());

    // The spell ends: no more blinking, the caret stays shown (watched for longer than a flash:
    // what is tested is that nothing happens meanwhile).
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest.isResting(); }, 6 * flashTime));
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 0);
    count.blinks = 0;
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(flashTime / 3);
        EXPECT_EQ(grab(), on);
    }
    EXPECT_EQ(count.blinks, 0);

    // A key starts the blinking again.
    QTest::keyClick(&edit, Qt::Key_End);
    EXPECT_FALSE(rest.isResting());
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
    EXPECT_TRUE(QTest::qWaitFor([&] { return count.blinks > 0; }, 2 * flashTime));

    // So does a click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest.isResting(); }, 6 * flashTime));
    QTest::mouseClick(&edit, Qt::LeftButton);
    EXPECT_FALSE(rest.isResting());
}

// Keys a tenth of a second apart, for twice the spell.
TEST_F(CaretRestTest, InputKeepsItAwake) {
    CaretRest rest(400ms);
    for (int i = 0; i < 8; ++i) {
        QTest::qWait(100);
        EXPECT_FALSE(rest.isResting());
        QTest::keyClick(&edit, i % 2 ? Qt::Key_Left : Qt::Key_Right);
    }
}

TEST_F(CaretRestTest, OnlyTimeSpentActiveCountsAndLeavingRestoresTheFlashTime) {
    auto rest = std::make_unique<CaretRest>(300ms);
    // Inactive for longer than the spell, it does not run out.
    applicationState(Qt::ApplicationInactive);
    QTest::qWait(500);
    EXPECT_FALSE(rest->isResting());
    // Back, with the spell over: the caret rests at once.
    applicationState(Qt::ApplicationActive);
    EXPECT_TRUE(rest->isResting());
    // Destroyed while resting, it leaves the flash time as it found it (checked on tear-down).
    rest.reset();
}
