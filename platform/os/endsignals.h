#pragma once
// SIGTERM, SIGHUP and SIGINT (a logout without a session manager, kill, a service stop, Ctrl+C
// in the terminal it was started from) delivered into the event loop, so that the program can
// write its settings and end as it does on a close.
#include <QObject>

#include <array>

class QSocketNotifier;

namespace kalnor::platform {

// Said on stderr when the pipe cannot be made (no file descriptor left): the signals then end
// the program at once, without the settings written.
inline constexpr const char* kNoEndSignalsNotice =
    "kalnor: ファイル記述子が足りないため、SIGTERM と SIGHUP では設定を保存せずに終了します\n";

// While it exists, the signals no longer kill the process: the handler only writes the signal's
// number into a pipe, and the pipe's other end, watched by a socket notifier, emits received on
// the user-interface thread. At most one may exist at a time; destroying it gives the signals
// their default action back. A signal the process was started with ignored stays ignored.
class EndSignals : public QObject {
    Q_OBJECT
public:
    // Catches the signals from now on, before the application object exists (PrepareProcess
    // does, before anything can wait): each one is held until an EndSignals takes it.
    static void Catch();
    // A signal that came before the program could save anything ends it as it would have ended
    // uncaught (the signal's default action).
    [[noreturn]] static void EndAsUncaught(int signalNumber);

    explicit EndSignals(QObject* parent = nullptr); // with those caught since Catch, if any
    ~EndSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPipe();

    std::array<int, 2> pipe_{-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kalnor::platform
