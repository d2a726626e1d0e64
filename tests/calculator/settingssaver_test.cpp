// When the window's settings are saved and what is written, without a window: a change waits
// its rest, each change restarts it, a change undone is none, what a save made is what later
// changes are measured against, and where no position is reported the start's is written.
#include "calculator/settingssaver.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

using kalnor::IniSettings;
using kalnor::SettingsSaver;
using namespace std::chrono_literals;

namespace kalnor {
void PrintTo(const IniSettings& s, std::ostream* os) {
    *os << "{Top=" << s.Top << " Left=" << s.Left << " mnu21..25=" << s.mnu21 << s.mnu22 << s.mnu23
        << s.mnu24 << s.mnu25 << "}";
}
} // namespace kalnor

namespace {

IniSettings at(double left, double top) {
    IniSettings s;
    s.Left = left;
    s.Top = top;
    return s;
}
IniSettings withNumLock(IniSettings s) {
    s.mnu24 = true;
    return s;
}

// A saver whose rest is short unless a test needs a long one; counts its due signals.
struct Saver {
    explicit Saver(bool reportsPosition = true, std::chrono::milliseconds rest = 20ms)
        : saver(reportsPosition, rest) {
        QObject::connect(&saver, &SettingsSaver::due, &saver, [this] { ++due; });
    }
    int remainingMs() const { return saver.findChild<QTimer*>()->remainingTime(); }

    SettingsSaver saver;
    int due = 0;
};

const IniSettings kStart = at(1500, 750);

TEST(SettingsSaver, NothingWaitsBeforeStartUpHasReadTheFileOrAfterIt) {
    Saver s;
    s.saver.change(withNumLock(kStart)); // the window is still being placed
    EXPECT_FALSE(s.saver.isWaiting());
    s.saver.begin(kStart);
    EXPECT_FALSE(s.saver.isWaiting());
    s.saver.change(kStart); // a move to where it already is
    EXPECT_FALSE(s.saver.isWaiting());
}

TEST(SettingsSaver, AChangeIsDueOnceItHasRested) {
    Saver s;
    s.saver.begin(kStart);
    s.saver.change(withNumLock(kStart));
    EXPECT_TRUE(s.saver.isWaiting());
    EXPECT_EQ(s.due, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.due > 0; }, 5000));
    EXPECT_EQ(s.due, 1);
    EXPECT_FALSE(s.saver.isWaiting());
}

TEST(SettingsSaver, AChangeUndoneBeforeItsRestIsNone) {
    Saver s;
    s.saver.begin(kStart);
    s.saver.change(withNumLock(kStart));
    s.saver.change(at(1515, 750));
    EXPECT_TRUE(s.saver.isWaiting());
    s.saver.change(kStart);
    EXPECT_FALSE(s.saver.isWaiting());
}

// A window being dragged is saved once it rests, not on its way.
TEST(SettingsSaver, EachChangeRestartsTheRest) {
    Saver s(true, 2000ms);
    s.saver.begin(kStart);
    s.saver.change(at(1515, 750));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.remainingMs() < 1500; }, 5000));
    s.saver.change(at(1530, 750));
    EXPECT_GT(s.remainingMs(), 1500);
    EXPECT_EQ(s.due, 0);
}

// What a save made is what the file holds: an option switched on, saved and switched off again
// must be saved again; a save that failed leaves the file as it was.
TEST(SettingsSaver, ChangesAreMeasuredAgainstWhatTheLastSaveWrote) {
    Saver s;
    s.saver.begin(kStart);
    const IniSettings on = withNumLock(kStart);
    s.saver.change(on);
    s.saver.saveMade(s.saver.toWrite(on), true);
    EXPECT_FALSE(s.saver.isWaiting());
    s.saver.change(on);
    EXPECT_FALSE(s.saver.isWaiting());
    s.saver.change(kStart);
    EXPECT_TRUE(s.saver.isWaiting());

    // The save of "off" fails: the file still says on.
    s.saver.saveMade(s.saver.toWrite(kStart), false);
    EXPECT_FALSE(s.saver.isWaiting());
    s.saver.change(kStart);
    EXPECT_TRUE(s.saver.isWaiting());
    s.saver.change(on);
    EXPECT_FALSE(s.saver.isWaiting());
}

// Where the platform never tells the window where it is, what it reports is no position: the one
// start-up gave the window is written, and a move is no change.
TEST(SettingsSaver, WhereNoPositionIsReportedTheStartOneIsWritten) {
    struct Row {
        bool reportsPosition;
        double writtenLeft, writtenTop;
    };
    for (const Row r : {Row{true, -45, -450}, Row{false, 1500, 750}}) {
        SCOPED_TRACE(r.reportsPosition);
        Saver s(r.reportsPosition);
        s.saver.begin(kStart);
        const IniSettings moved = at(-45, -450);
        s.saver.change(moved);
        EXPECT_EQ(s.saver.isWaiting(), r.reportsPosition);
        EXPECT_EQ(s.saver.toWrite(moved), at(r.writtenLeft, r.writtenTop));
        s.saver.change(withNumLock(moved));
        EXPECT_TRUE(s.saver.isWaiting());
        EXPECT_EQ(s.saver.toWrite(withNumLock(moved)),
                  withNumLock(at(r.writtenLeft, r.writtenTop)));
    }
}

} // namespace
