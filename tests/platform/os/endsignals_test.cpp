// SIGTERM, SIGHUP and SIGINT arrive in the event loop as a signal of the watcher, and only while it
// exists; caught before it exists, they wait for it.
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

// As a terminal starts a program: none of the signals ignored (a test run in the background of a
// script has SIGINT ignored).
void defaultActions() {
    for (int number : {SIGTERM, SIGHUP, SIGINT})
        std::signal(number, SIG_DFL);
}

TEST(EndSignals, TermHangUpAndInterruptArriveInTheEventLoopOnce) {
    defaultActions();
    for (int number : {SIGTERM, SIGHUP, SIGINT}) {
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

// Caught at the start, before the application could watch anything (the program catches them
// before it may wait on anything): a signal then is held, and arrives once a watcher exists.
TEST(EndSignals, ASignalCaughtBeforeTheWatcherArrivesOnceItExists) {
    defaultActions();
    kalnor::platform::EndSignals::Catch();
    for (int number : {SIGTERM, SIGHUP, SIGINT})
        EXPECT_NE(currentAction(number), SIG_DFL) << number;
    ASSERT_EQ(std::raise(SIGINT), 0); // the process lives on
    {
        kalnor::platform::EndSignals watcher;
        QSignalSpy received(&watcher, &kalnor::platform::EndSignals::received);
        ASSERT_TRUE(received.wait(5000));
        ASSERT_EQ(received.count(), 1);
        EXPECT_EQ(received.at(0).at(0).toInt(), SIGINT);
    }
    EXPECT_EQ(currentAction(SIGINT), SIG_DFL);
}

// One that came before the program could save anything ends it as the signal would uncaught.
TEST(EndSignals, EndingAsUncaughtIsTheSignalsOwnEnd) {
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            kalnor::platform::EndSignals::Catch();
            kalnor::platform::EndSignals::EndAsUncaught(number);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << status;
    }
}

// Started with a signal ignored (nohup ignores SIGHUP, a script's job in the background SIGINT),
// the program leaves it ignored, while it exists and after; the others are caught.
TEST(EndSignals, ASignalIgnoredAtTheStartStaysIgnored) {
    const kalnor::testing::ChildOutcome child = kalnor::testing::RunInChild([] {
        defaultActions();
        std::signal(SIGHUP, SIG_IGN);
        std::signal(SIGINT, SIG_IGN);
        kalnor::platform::EndSignals::Catch();
        int wrong = 0;
        {
            kalnor::platform::EndSignals watcher;
            wrong += currentAction(SIGHUP) != SIG_IGN;
            wrong += currentAction(SIGINT) != SIG_IGN;
            wrong += currentAction(SIGTERM) == SIG_DFL || currentAction(SIGTERM) == SIG_IGN;
            std::raise(SIGHUP); // ignored: the process lives on
        }
        wrong += currentAction(SIGHUP) != SIG_IGN;
        wrong += currentAction(SIGINT) != SIG_IGN;
        wrong += currentAction(SIGTERM) != SIG_DFL;
        return wrong;
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.status, 0);
}

// Without a descriptor left for the pipe, the signals keep their default action and the user is
// told that they end the program unsaved. In a child whose descriptor limit is reached.
TEST(EndSignals, WithoutDescriptorsItSaysSoAndLeavesTheDefaults) {
    const kalnor::testing::ChildOutcome child = kalnor::testing::RunInChild([] {
        defaultActions();
        // Once with descriptors first: the sanitizers' own checks of the class need one.
        { kalnor::platform::EndSignals warm; }
        kalnor::testing::LimitDescriptors(0);
        kalnor::platform::EndSignals watcher;
        for (int number : {SIGTERM, SIGHUP, SIGINT}) {
            if (currentAction(number) != SIG_DFL)
                return 1;
        }
        return 0;
    });
    EXPECT_TRUE(child.exited && child.status == 0) << child.status;
    EXPECT_EQ(child.said, kalnor::platform::kNoEndSignalsNotice);
}

} // namespace
