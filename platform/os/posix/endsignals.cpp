#include "platform/os/endsignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace kalnor::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's writing end, for the handler. Lock-free, so safe to read in a signal handler.
std::atomic<int> writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
int readEnd = -1; // its reading end, while the signals are caught

extern "C" void onSignal(int number) {
    // Nothing but a write: the event loop does the rest.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// A signal the program was started with ignored (nohup, a script's job in the background) stays
// ignored, as whoever started it asked: it is neither caught nor given its default action back.
void setAction(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals) {
        struct sigaction now = {};
        if (sigaction(number, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
            continue;
        sigaction(number, &action, nullptr);
    }
}

// The pipe made and the handler set, unless they are already; false when no pipe can be made.
bool catchSignals() {
    if (readEnd >= 0)
        return true;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Out of descriptors: the signals keep their default action, and the user is told.
        std::fputs(kNoEndSignalsNotice, stderr);
        return false;
    }
    readEnd = ends[0];
    writeEnd.store(ends[1]);
    setAction(&onSignal);
    return true;
}

} // namespace

void EndSignals::Catch() {
    catchSignals();
}

void EndSignals::EndAsUncaught(int signalNumber) {
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    std::_Exit(128 + signalNumber); // as a shell reports a process the signal ended
}

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    if (!catchSignals())
        return;
    pipe_ = {readEnd, writeEnd.load()};
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::readPipe);
    // What was caught before is read once the event loop runs, as the notifier sees the pipe.
}

EndSignals::~EndSignals() {
    if (pipe_[0] < 0)
        return;
    setAction(SIG_DFL);
    writeEnd.store(-1);
    readEnd = -1;
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void EndSignals::readPipe() {
    char bytes[16];
    ssize_t n;
    while ((n = ::read(pipe_[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            emit received(bytes[i]);
    }
}

} // namespace kalnor::platform
