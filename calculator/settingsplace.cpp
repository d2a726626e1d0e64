#include "calculator/settingsplace.h"
#include "kalnor/buildinfo.h"

#include "platform/os/files.h"
#include "platform/os/places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kalnor {

bool CanWriteInPlace(const QString& path) {
    return platform::WritableTarget(path).has_value();
}

bool IsInstalledCopy(const QString& exeDir, const QStringList& installBinDirs) {
    const auto same = [](const QString& a, const QString& b) {
        const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
        return !ca.isEmpty() ? ca == cb : QDir::cleanPath(a) == QDir::cleanPath(b);
    };
    for (const QString& bin : installBinDirs) {
        if (!bin.isEmpty() && same(exeDir, bin))
            return true;
    }
    const QString dataFolder =
        QDir(exeDir).filePath(QString::fromUtf8(buildinfo::kDataFolderFromBin));
    return QFileInfo(QDir(dataFolder).filePath(QStringLiteral("kalnor.html"))).isFile();
}

bool IsInstalledCopy(const QString& exeDir) {
    if (platform::InstalledBySetup(exeDir))
        return true;
    QStringList bins;
    for (const char* bin : buildinfo::kInstallBinFolders)
        bins << QString::fromUtf8(bin);
    return IsInstalledCopy(exeDir, bins);
}

SettingsPlace::SettingsPlace(const QString& exeDir, const QString& userFolder, bool installed)
    : perUser_(QDir(userFolder).filePath(QString::fromLatin1(kIniFileName))) {
    const QString own =
        installed ? perUser_ : QDir(exeDir).filePath(QString::fromLatin1(kIniFileName));
    const bool perUserThere = QFileInfo(perUser_).isFile();
    // The check cannot see every place that takes no writes. Once a save has gone to the
    // per-user file, which may be why it is there, a trial write beside the own file (as large as
    // a save, removed again) tells whether the own place takes writes now.
    if (own == perUser_ ||
        (CanWriteInPlace(own) &&
         (!perUserThere || platform::TryWriteBeside(own, SettingsFileContents(IniSettings{}))))) {
        read_ = write_ = own;
    } else if (perUserThere) {
        read_ = write_ = perUser_;
    } else {
        read_ = own;
        write_ = perUser_;
    }
}

SettingsPlace SettingsPlace::OfCopyIn(const QString& exeDir, const QString& userFolder) {
    return {exeDir, userFolder, IsInstalledCopy(exeDir)};
}

SettingsPlace SettingsPlace::OfThisProgram() {
    return OfCopyIn(QCoreApplication::applicationDirPath(), platform::UserSettingsFolder());
}

bool SettingsPlace::Save(const IniSettings& s, bool mayTidy) {
    const QByteArray data = SettingsFileContents(s);
    // Only a killed write leaves temporaries, and this copy's own writes are never killed while
    // it runs: once is enough.
    const bool tidy = mayTidy && !tidied_;
    tidied_ = tidied_ || tidy;
    if (tidy && read_ != write_)
        RemoveLeftoverTemporaries(read_);
    QStringList tried{write_};
    bool written = platform::WriteWhole(write_, data, tidy) == platform::WriteOutcome::Written;
    // Refused, or failed where this user may write: the check cannot see every place that takes
    // no writes, so a failed write counts as a refusal.
    if (!written && write_ != perUser_) {
        write_ = perUser_;
        tried << write_;
        written = platform::WriteWhole(write_, data, tidy) == platform::WriteOutcome::Written;
    }
    unwritten_ = written ? QStringList() : tried;
    return written;
}

void RemoveLeftoverTemporaries(const QString& settingsFile) {
    platform::RemoveOwnTemporariesOf(settingsFile);
    if (const std::optional<QString> target = platform::WritableTarget(settingsFile))
        platform::RemoveOwnTemporariesOf(*target);
}

} // namespace kalnor
