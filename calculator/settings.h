#pragma once
// The settings file "kalnor.ini": the window position in twips and the five option check marks.
// Where it lives is settingsplace.h's. Qt Core only; the main window applies what is read and
// passes what is written.
#include <QByteArray>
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
// Comparisons are on bytes, exact and case-sensitive; a line may end in CRLF or LF, and a UTF-8
// byte-order mark an editor put at the start of the file is skipped. A file in UTF-16 with its
// byte-order mark (either order, as Notepad saves "Unicode") is read as the same text in UTF-8
// would be, a last odd byte dropped.
// A position value counts only when, blanks (spaces, tabs) around it removed, all of it is one
// decimal number: optional sign, digits with at most one ".", an optional exponent (E or D, either
// case, optional sign, at least one digit), and its magnitude fits single precision. An empty
// value, "12abc", "1e", "&H10", "1 2", "inf" or "1e39" leave the position as it was.
// Lines longer than 4 KiB are ignored whole. Only a regular file of at most 64 KiB is read (through
// links), checked on what was opened and never waited on: a folder, a pipe, a device or a larger
// file named kalnor.ini is not. Returns false when there is no such file or it cannot be read
// (s is then untouched); the caller centres the window.
bool ReadSettingsFile(const QString& path, IniSettings& s);

// The file's bytes for s: the seven lines "Top       =", "Left      =", "mnu21     =" ..
// "mnu25     =" with CRLF ends; positions as single-precision values in the standard
// number-to-text form (a value beyond the single-precision range is written as the largest one,
// NaN as 0), options as "True"/"False".
QByteArray SettingsFileContents(const IniSettings& s);

// Writes SettingsFileContents(s) at path. The folder is created when missing. Only where
// CanWriteInPlace (settingsplace.h) allows: through symbolic links that belong to this user the
// file they lead to is replaced, and the replaced file keeps its mode (on Windows its hidden and
// not-indexed attributes). The file is replaced whole or not at all (a temporary
// "kalnor.ini.XXXXXX" beside it, renamed over it): on any failure the previous file stays as it
// was, and false is returned.
bool WriteSettingsFile(const QString& path, const IniSettings& s);

} // namespace kalnor
