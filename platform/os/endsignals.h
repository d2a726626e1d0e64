#pragma once
// SIGTERM and SIGHUP (a logout without a session manager, kill, a service stop) delivered into
// the event loop, so that the program can write its settings and end as it does on a close.
#include <QObject>

#include <array>

class QSocketNotifier;

namespace kalnor::platform {

// Said on stderr when the pipe cannot be made (no file descriptor left): the two signals then
// end the program at once, without the settings written.
inline constexpr const char* kNoEndSignalsNotice =
    "kalnor: ファイル記述子が足りないため、SIGTERM と SIGHUP では設定を保存せずに終了します\n";

// While it exists, SIGTERM and SIGHUP no longer kill the process: the handler only writes the
// signal's number into a pipe, and the pipe's other end, watched by a socket notifier, emits
// received on the user-interface thread. At most one may exist at a time; destroying it gives
// both signals their default action back.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPipe();

    std::array<int, 2> pipe_{-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kalnor::platform
