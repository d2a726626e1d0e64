/*
 * Between construction and destruction a Qt message handler queues non-fatal messages in a static
 * list, while a fatal one ends the process on the spot. The destructor puts the earlier handler
 * back and replays the list in order.
 */
#include "platform/desktop/platformstart.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace kalnor::platform {

namespace {

const QString kCannotStart = QStringLiteral(
    "kalnor: 画面を開けません（Qt のプラットフォームプラグイン%1を開始できません）\n");

struct Held {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QList<Held>& held() {
    static QList<Held> messages;
    return messages;
}

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        held().append({type, QByteArray(context.category), text});
        return;
    }
    // The only end Qt makes while the application object is made: no platform could start.
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    const QString named = chosen.isEmpty() ? QString() : QStringLiteral("「%1」").arg(chosen);
    std::fputs(kCannotStart.arg(named).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // Runs no static destructors or atexit handlers and need not flush streams, hence the flush
    // above.
    std::_Exit(EXIT_FAILURE);
}

} // namespace

PlatformStart::PlatformStart() : previous_(qInstallMessageHandler(hold)) {}

PlatformStart::~PlatformStart() {
    // Restored before the replay, so that a message logged meanwhile is not appended to the list
    // being walked.
    qInstallMessageHandler(previous_);
    for (const Held& m : held()) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        if (previous_ != nullptr)
            previous_(m.type, context, m.text);
        else
            std::fputs((m.text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    }
    held().clear();
}

} // namespace kalnor::platform
