/*
 * Puts a filter before Qt's message handler that drops warnings about the runtime folder and hands
 * the rest to the handler it replaced.
 */
#include "platform/os/quietnotices.h"

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

namespace kalnor::platform {
namespace {

QtMessageHandler previousHandler = nullptr;

void dropRuntimeFolderNotices(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: ")) &&
        (message.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
         message.contains(QLatin1String("runtime directory"))))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void QuietRuntimeFolderNotices() {
    // A second installation would return the filter itself as the previous handler, and it would
    // then call itself without end.
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(dropRuntimeFolderNotices);
}

} // namespace kalnor::platform
