// SIGTERM and SIGHUP arrive in the event loop as a signal of the watcher, and only while it exists.
#include "platform/os/endsignals.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace {

void (*currentAction(int number))(int) {
    struct sigaction action = {};
    sigaction(number, nullptr, &action);
    return action.sa_handler;
}

TEST(EndSignals, TermAndHangUpArriveInTheEventLoopOnce) {
    for (int number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        {
            kalnor::platform::EndSignals watcher;
            QSignalSpy received(&watcher, &kalnor::platform::EndSignals::received);
            ASSERT_EQ(std::raise(number), 0); // the process lives on
            ASSERT_TRUE(received.wait(5000));
            ASSERT_EQ(received.count(), 1);
            EXPECT_EQ(received.at(0).at(0).toInt(), number);
            EXPECT_FALSE(received.wait(50));
        }
        // Afterwards the signal has its default action again.
        EXPECT_EQ(currentAction(number), SIG_DFL);
    }
}

} // namespace
