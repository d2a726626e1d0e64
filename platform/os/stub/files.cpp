// Portable Qt only: an existing writable file or a new one in an existing folder, replaced
// through QSaveFile. No owner rules: a new port replaces this with its own backend.
#include "platform/os/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kalnor::platform {

std::optional<QByteArray> WritableTarget(const QString& path) {
    const QFileInfo fi(QFileInfo(path).absoluteFilePath());
    if (fi.isSymLink())
        return std::nullopt;
    if (fi.exists())
        return fi.isFile() && fi.isWritable() ? std::optional(QFile::encodeName(fi.filePath()))
                                              : std::nullopt;
    const QFileInfo dir(fi.absolutePath());
    if (!dir.isDir() || !dir.isWritable())
        return std::nullopt;
    return QFile::encodeName(fi.filePath());
}

bool ReplaceWhole(const QByteArray& target, const QByteArray& data) {
    QSaveFile file(QFile::decodeName(target));
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

void RemoveOwnTemporariesOf(const QString&) {}

} // namespace kalnor::platform
