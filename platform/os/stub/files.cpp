// Portable Qt only: an existing writable file or a new one in an existing folder, replaced
// through QSaveFile. No owner rules: a new port replaces this with its own backend.
#include "platform/os/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kalnor::platform {

std::optional<QByteArray> ReadSmallFile(const QString& path, qsizetype maxBytes) {
    // Checked by name only, so a pipe swapped in between may still be waited on.
    const QFileInfo fi(path);
    if (!fi.isFile() || fi.size() > maxBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.read(maxBytes + 1);
    if (data.size() > maxBytes)
        return std::nullopt;
    return data;
}

bool MakeFolders(const QString& path) {
    return QDir().mkpath(path);
}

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
