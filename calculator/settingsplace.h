#pragma once
// Where the settings file lives. Decided once at start-up from the executable's folder, whether
// this copy was installed or is portable, and the user's own folder, then kept while the program
// runs and handed to whoever saves. Qt Core only.
#include "calculator/settings.h"

#include <QString>
#include <QStringList>

namespace kalnor {

// Whether the user who runs the program may replace the settings file at path: nothing is there
// yet, or a regular file of this user's with its write permission set (on Windows: without the
// read-only attribute), or a chain of symbolic links that all belong to this user leading to such
// a file; and the folder that holds the file belongs to this user and lets the user add files to
// it. A folder named kalnor.ini, a read-only file or folder, a file, link or folder of another
// user's, a link that leads nowhere: false. The modes count for root as for anyone.
bool CanWriteInPlace(const QString& path);

// Whether the executable in exeDir is an installed copy: exeDir is one of installBinDirs (the
// bin folders the install rules and the package put it in, compiled in) or the installed help
// page ../share/kalnor/kalnor.html lies beside it. Who runs it does not matter.
bool IsInstalledCopy(const QString& exeDir, const QStringList& installBinDirs);
// With the compiled-in bin folders, or (on Windows) put there by the setup program.
bool IsInstalledCopy(const QString& exeDir);

// The place of the settings file. The copy's own file is userFolder/kalnor.ini for an installed
// copy (it never writes beside its executable, not even as root) and exeDir/kalnor.ini for a
// portable one (an unpacked or a build folder). When this user cannot write the own file in
// place, it is still read, but the writes go to the per-user file userFolder/kalnor.ini; once
// that exists it is the one read. So a save is never lost to a place this user cannot write.
// Where the per-user file exists beside an own file the check allows, a trial write beside the
// own file decides: a place that takes no writes although its access rights allow them (a
// write-protected stick, a read-only share) counts as one this user cannot write.
class SettingsPlace {
public:
    SettingsPlace(const QString& exeDir, const QString& userFolder, bool installed);
    // A copy whose executable lies in exeDir, installed or not as IsInstalledCopy tells.
    static SettingsPlace OfCopyIn(const QString& exeDir, const QString& userFolder);
    // This program: its executable's folder and the system's folder of this user's settings.
    static SettingsPlace OfThisProgram();

    const QString& read() const { return read_; }   // what start-up reads
    const QString& write() const { return write_; } // where the next save goes

    // Writes s at write(), walking its path once. With mayTidy (only while this copy is the only
    // one running, or another copy's write in progress could be broken) the first save also
    // removes what killed writes left beside the files. A file this user can no longer replace
    // in place (made read-only since the start, say), or whose write fails although this user
    // may replace it (a write-protected stick or a read-only share whose access rights allow
    // writing, a full disk), sends this and later saves to the per-user file, as at start-up.
    // False when it could be saved nowhere: unwritten() then names the files tried.
    bool Save(const IniSettings& s, bool mayTidy);
    // The files the last Save could not write, in the order it tried them; none after a save
    // that was written.
    const QStringList& unwritten() const { return unwritten_; }

private:
    QString read_, write_, perUser_;
    QStringList unwritten_;
    bool tidied_ = false;
};

// Removes what a write killed before its rename left beside the settings file (or beside the
// file its links lead to): "kalnor.ini.XXXXXX" files of this user's. Only while this copy is the
// only one running.
void RemoveLeftoverTemporaries(const QString& settingsFile);

} // namespace kalnor
