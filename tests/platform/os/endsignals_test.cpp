// SIGTERM and SIGHUP arrive in the event loop as a signal of the watcher, and only while it exists.
#include "platform/os/endsignals.h"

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
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    std::fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(err[1], 2);
        close(err[0]);
        close(err[1]);
        // Once with descriptors first: the sanitizers' own checks of the class need one.
        { kalnor::platform::EndSignals warm; }
        const int lowest = dup(0);
        close(lowest);
        const rlimit none = {static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
        setrlimit(RLIMIT_NOFILE, &none);
        bool defaults = false;
        {
            kalnor::platform::EndSignals watcher;
            defaults = currentAction(SIGTERM) == SIG_DFL && currentAction(SIGHUP) == SIG_DFL;
        }
        std::_Exit(defaults ? 0 : 1);
    }
    close(err[1]);
    std::string said;
    char buf[256];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(said, kalnor::platform::kNoEndSignalsNotice);
}

} // namespace
