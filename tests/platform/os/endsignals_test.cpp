// SIGTERM and SIGHUP arrive in the event loop as a signal of the watcher, and only while it exists.
#include "platform/os/endsignals.h"
#include "tests/common/childprocess.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Without a descriptor left for the pipe, the signals keep their default action and the user is
// told that they end the program unsaved. In a child whose descriptor limit is reached.
TEST(EndSignals, WithoutDescriptorsItSaysSoAndLeavesTheDefaults) {
    const kalnor::testing::ChildOutcome child = kalnor::testing::RunInChild([] {
        // Once with descriptors first: the sanitizers' own checks of the class need one.
        { kalnor::platform::EndSignals warm; }
        kalnor::testing::LimitDescriptors(0);
        kalnor::platform::EndSignals watcher;
        return currentAction(SIGTERM) == SIG_DFL && currentAction(SIGHUP) == SIG_DFL ? 0 : 1;
    });
    EXPECT_TRUE(child.exited && child.status == 0) << child.status;
    EXPECT_EQ(child.said, kalnor::platform::kNoEndSignalsNotice);
}

} // namespace
