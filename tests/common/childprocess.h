#pragma once
// A piece of a test run in a forked child, its stderr caught: for what must not touch the test's
// own process (a descriptor limit, signal actions, code that ends the process itself). And what a
// piece run here says on stderr.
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

// What body writes on stderr, in this process (through a pipe, which no file size limit stops;
// the body must write less than a pipe holds).
template <typename Body> std::string StderrOf(Body body) {
    int p[2];
    if (pipe(p) != 0)
        return "<no capture>";
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(p[1], 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(p[1]);
    std::string said;
    char buf[256];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<std::size_t>(n));
    close(p[0]);
    return said;
}

// Leaves this process spare more descriptors than it has open now (0: none at all).
inline void LimitDescriptors(int spare) {
    const int lowest = dup(0);
    close(lowest);
    const rlimit few = {static_cast<rlim_t>(lowest + spare), static_cast<rlim_t>(lowest + spare)};
    setrlimit(RLIMIT_NOFILE, &few);
}

} // namespace kalnor::testing
