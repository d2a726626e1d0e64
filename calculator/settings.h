#pragma once
// The settings file "kalnor.ini": the window position in twips and the five option check marks.
// Qt Core only; the main window applies what is read and passes what is written.
#include <QString>

namespace kalnor {

// What the settings file holds, as the main window applies it.
struct IniSettings {
    double Top = 0;
    double Left = 0;
    bool mnu21 = false, mnu22 = false, mnu23 = false, mnu24 = false, mnu25 = false;
    bool operator==(const IniSettings&) const = default;
};

inline constexpr const char* kIniFileName = "kalnor.ini";

// True when an entry of any kind (file, folder, even a dangling link) exists at the path.
bool FileExists(const QString& FileName);

// Applies the file to s, line by line, the first matching test deciding:
//   a line beginning with "[" is ignored;
//   a line beginning with "mnu21 " .. "mnu25 " (name and one blank) checks that option when it
//   ends in "True" and is otherwise ignored, so an option is only ever checked, never unchecked;
//   "Top       =" / "Left      =" set Top / Left from the rest of the line;
//   anything else is ignored.
// Comparisons are on bytes, exact and case-sensitive; a line may end in CRLF or LF.
// A position value counts only when, blanks (spaces, tabs) around it removed, all of it is one
// decimal number: optional sign, digits with at most one ".", an optional exponent (E or D, either
// case, optional sign, at least one digit), and its magnitude fits single precision. An empty
// value, "12abc", "1e", "&H10", "1 2", "inf" or "1e39" leave the position as it was.
// Lines longer than 4 KiB are ignored whole. Returns false when there is no file at the path or
// it cannot be opened (s is then untouched); the caller centres the window.
bool ReadSettingsFile(const QString& path, IniSettings& s);

// Writes the seven lines "Top       =", "Left      =", "mnu21     =" .. "mnu25     =" with CRLF
// ends; positions as single-precision values in the standard number-to-text form (a value beyond
// the single-precision range is written as the largest one, NaN as 0), options as "True"/"False".
// The folder is created when missing. The file is replaced whole or not at all: on any failure
// the previous file stays as it was, and false is returned.
bool WriteSettingsFile(const QString& path, const IniSettings& s);

// Where kalnor.ini lives: exeDir/kalnor.ini when that file exists or exeDir is a writable folder,
// otherwise configDir/kalnor.ini. Reading and writing use the same place.
QString SettingsFilePath(const QString& exeDir, const QString& configDir);
// The same with the writability of exeDir given, for callers and tests that decide it themselves.
QString SettingsFilePath(const QString& exeDir, const QString& configDir, bool exeDirWritable);

} // namespace kalnor
