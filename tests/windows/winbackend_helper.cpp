// A process the Windows backend tests kill at a moment of their choosing:
//   winbackend_helper write FILE   replaces FILE whole, again and again, with two contents
//   winbackend_helper lock         claims the single-instance lock and holds it (runs on
//                                  unless another copy runs, as the program does)
// It says "ready" on stdout once it is at work.
#include "platform/os/files.h"
#include "platform/os/instancelock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("write")) {
        const QString& target = args[2];
        // Large enough that a kill often lands in the middle of a write.
        const QByteArray a(256 * 1024, 'a'), b(256 * 1024, 'b');
        std::puts("ready");
        std::fflush(stdout);
        for (unsigned i = 0;; ++i)
            kalnor::platform::ReplaceWhole(target, i % 2 ? a : b);
    }
    if (args.size() == 2 && args[1] == QLatin1String("lock")) {
        // As the program does: it runs unless another copy does (also without any lock).
        kalnor::platform::InstanceLock lock;
        if (lock.claim() == kalnor::platform::InstanceLock::Claim::OtherCopy)
            return 2;
        std::puts("ready");
        std::fflush(stdout);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return 1;
}
