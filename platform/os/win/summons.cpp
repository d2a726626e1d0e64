// Windows: the running copy listens on a named pipe of the user's in the session,
// "\\.\pipe\kalnor-<the user's SID>-<the session's id>", made first by this copy (or not at
// all), for local clients only, with the system's default security (which lets only this user,
// the system and administrators write to it). The client's process must run as this user, and
// the server's as well: the later start first lets that process take the foreground
// (AllowSetForegroundWindow), which Windows lets a process do only while it holds the foreground
// right itself, as one just started by a shortcut key does. One client at a time, read with
// overlapped calls from the event loop, and given a second.
#include "platform/os/summonsbackend.h"

#include "platform/os/nativewindow.h"
#include "usersid.h"

#include <QTimer>
#include <QWinEventNotifier>

#include <windows.h>

#include <string>

namespace kalnor::platform {
namespace {

constexpr int kClientTimeMs = 1000; // for a client to send its line

std::wstring pipeName() {
    const std::wstring sid = UserSidOf(GetCurrentProcess());
    DWORD session = 0;
    if (sid.empty() || !ProcessIdToSessionId(GetCurrentProcessId(), &session))
        return {};
    return L"\\\\.\\pipe\\kalnor-" + sid + L"-" + std::to_wstring(session);
}

class WinSummonsServer final : public SummonsServer {
public:
    WinSummonsServer() {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &WinSummonsServer::restart);
    }
    ~WinSummonsServer() override {
        if (pipe_ != INVALID_HANDLE_VALUE) {
            cancel();
            CloseHandle(pipe_);
        }
        if (event_)
            CloseHandle(event_);
    }
    WinSummonsServer(const WinSummonsServer&) = delete;
    WinSummonsServer& operator=(const WinSummonsServer&) = delete;

    bool listen() override {
        sid_ = UserSidOf(GetCurrentProcess());
        const std::wstring name = pipeName();
        if (name.empty() || !(event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr)))
            return false;
        // The first instance or none: a pipe of that name made by another process stays its.
        pipe_ = CreateNamedPipeW(
            name.c_str(),
            PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
            0, kMaxSummonsBytes + 1, 0, nullptr);
        if (pipe_ == INVALID_HANDLE_VALUE)
            return false;
        auto* notifier = new QWinEventNotifier(event_, this);
        connect(notifier, &QWinEventNotifier::activated, this, &WinSummonsServer::step);
        awaitClient();
        return true;
    }

private:
    enum class State { Connecting, Reading };

    void begin(State state) {
        state_ = state;
        ResetEvent(event_);
        overlapped_ = {};
        overlapped_.hEvent = event_;
    }

    void awaitClient() {
        begin(State::Connecting);
        if (!ConnectNamedPipe(pipe_, &overlapped_)) {
            const DWORD error = GetLastError();
            if (error == ERROR_PIPE_CONNECTED)
                SetEvent(event_); // a client came between the pipe's making and the call
            else if (error != ERROR_IO_PENDING)
                QTimer::singleShot(kClientTimeMs, this, &WinSummonsServer::restart);
        }
    }

    void step() {
        DWORD n = 0;
        const bool done = GetOverlappedResult(pipe_, &overlapped_, &n, FALSE);
        const DWORD error = done ? ERROR_SUCCESS : GetLastError();
        if (error == ERROR_IO_INCOMPLETE)
            return;
        if (state_ == State::Connecting) {
            ULONG pid = 0;
            if ((done || error == ERROR_PIPE_CONNECTED) &&
                GetNamedPipeClientProcessId(pipe_, &pid) && UserSidOfProcess(pid) == sid_)
                read();
            else
                restart(); // another user's client, refused unread
            return;
        }
        timer_.stop();
        if (done)
            emit received(QByteArray(buffer_, static_cast<qsizetype>(n)));
        else if (error == ERROR_MORE_DATA) // longer than any message: shown as too long
            emit received(QByteArray(buffer_, kMaxSummonsBytes + 1));
        restart();
    }

    void read() {
        begin(State::Reading);
        timer_.start(kClientTimeMs);
        if (!ReadFile(pipe_, buffer_, sizeof buffer_, nullptr, &overlapped_)) {
            const DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING && error != ERROR_MORE_DATA)
                restart();
        }
    }

    // The call under way, if one is, ended before its OVERLAPPED is used again.
    void cancel() {
        DWORD n = 0;
        if (CancelIoEx(pipe_, &overlapped_))
            GetOverlappedResult(pipe_, &overlapped_, &n, TRUE);
    }

    void restart() {
        timer_.stop();
        cancel();
        DisconnectNamedPipe(pipe_);
        awaitClient();
    }

    std::wstring sid_;
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    HANDLE event_ = nullptr;
    OVERLAPPED overlapped_ = {};
    State state_ = State::Connecting;
    QTimer timer_;
    char buffer_[kMaxSummonsBytes + 1] = {};
};

} // namespace

std::unique_ptr<SummonsServer> MakeSummonsServer() {
    return std::make_unique<WinSummonsServer>();
}

bool DeliverSummons(const QByteArray& message) {
    const std::wstring name = pipeName();
    if (name.empty())
        return false;
    // Identification only: the server may learn who writes, never act as this user.
    const HANDLE pipe = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_PIPE_BUSY)
            WaitNamedPipeW(name.c_str(), 200); // another client is being read
        return false;
    }
    ULONG pid = 0;
    const bool ours = GetNamedPipeServerProcessId(pipe, &pid) &&
                      UserSidOfProcess(pid) == UserSidOf(GetCurrentProcess());
    if (ours)
        AllowSetForegroundWindow(pid);
    DWORD written = 0;
    const bool sent = ours &&
                      WriteFile(pipe, message.constData(), static_cast<DWORD>(message.size()),
                                &written, nullptr) &&
                      written == static_cast<DWORD>(message.size());
    CloseHandle(pipe);
    return sent;
}

void ActivateNative(quintptr window, const Activation&) {
    // Allowed by the later start, which had the foreground when it sent the message.
    BringToForeground(window);
}

} // namespace kalnor::platform
