#pragma once
// A piece of a test run in a forked child, its stderr caught: for what must not touch the test's
// own process (a descriptor limit, signal actions, code that ends the process itself).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kalnor::testing {

struct ChildOutcome {
    bool exited = false; // ended by exit, not by a signal
    int status = -1;     // its exit status when it exited
    std::string said;    // what it wrote on stderr
};

// Runs body in a child process; the int body returns is the child's exit status.
template <typename Body> ChildOutcome RunInChild(Body body) {
    ChildOutcome outcome;
    int err[2];
    if (pipe(err) != 0)
        return outcome;
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0)
        return outcome;
    if (child == 0) {
        dup2(err[1], 2);
        close(err[0]);
        close(err[1]);
        std::_Exit(body());
    }
    close(err[1]);
    char buf[256];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
        outcome.said.append(buf, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        outcome.exited = true;
        outcome.status = WEXITSTATUS(status);
    }
    return outcome;
}

// Leaves this process spare more descriptors than it has open now (0: none at all).
inline void LimitDescriptors(int spare) {
    const int lowest = dup(0);
    close(lowest);
    const rlimit few = {static_cast<rlim_t>(lowest + spare), static_cast<rlim_t>(lowest + spare)};
    setrlimit(RLIMIT_NOFILE, &few);
}

} // namespace kalnor::testing
