#include "platform/os/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kalnor::platform {

namespace {

// Writable, and not marked read-only: a read-only file or folder is left alone, also by root.
bool mayWrite(const QFileInfo& info) {
    return info.isWritable() && info.permission(QFileDevice::WriteOwner);
}

} // namespace

// Qt's portable file services: a bounded read, a replacement through QSaveFile, and the file's
// own permissions as the only check. No walk through the folders' links as the POSIX backend
// makes.

std::optional<QByteArray> ReadSmallFile(const QString& path, qsizetype maxBytes) {
    // Checked before opening, so a pipe or a device is never waited on.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maxBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than allowed tells a file that grew since.
    QByteArray data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError || data.size() > maxBytes)
        return std::nullopt;
    return data;
}

bool MakeFolders(const QString& path) {
    return QDir().mkpath(path);
}

std::optional<QByteArray> WritableTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        if (info.isSymLink()) // a dangling link
            return std::nullopt;
        const QFileInfo folder(info.absolutePath());
        if (!folder.isDir() || !mayWrite(folder))
            return std::nullopt;
        return QFile::encodeName(info.absoluteFilePath());
    }
    const QFileInfo target(info.canonicalFilePath());
    if (!target.isFile() || !mayWrite(target) || !mayWrite(QFileInfo(target.absolutePath())))
        return std::nullopt;
    return QFile::encodeName(target.absoluteFilePath());
}

bool ReplaceWhole(const QByteArray& target, const QByteArray& data) {
    // QSaveFile writes a temporary beside the target and renames it over, keeping the old mode.
    // Unbuffered, so that a short write (a full disk, a size limit) shows in write's answer.
    QSaveFile file(QFile::decodeName(target));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        file.commit(); // removes the temporary
        return false;
    }
    return file.commit();
}

void RemoveOwnTemporariesOf(const QString& file) {
    // The temporaries' names: "file.XXXXXX", six letters or digits.
    const QFileInfo info(file);
    const QString prefix = info.fileName() + QLatin1Char('.');
    const auto isTemporary = [&prefix](const QString& name) {
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            return false;
        for (qsizetype i = prefix.size(); i < name.size(); ++i) {
            if (name.at(i).unicode() > 0x7f || !name.at(i).isLetterOrNumber())
                return false;
        }
        return true;
    };
    for (const QFileInfo& entry :
         info.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isTemporary(entry.fileName()) && !entry.isSymLink() && entry.isWritable())
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace kalnor::platform
