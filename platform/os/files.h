#pragma once
// Files of this user's, written so that nobody else's file is ever touched: the file a write may
// replace (through links only when they and their target are this user's own), a whole-or-nothing
// replacement that keeps how the old file looked, the removal of temporaries a killed write left,
// and a read that never waits. The folder part of a path is walked one folder at a time and
// followed through links only when they belong to the system or to this user; the work is done
// in the folder so reached, so a folder swapped for someone else's link on the way changes
// nothing. Paths are absolute or relative to the current folder, with '/' or the system's own
// separators. Qt Core only.
#include <QByteArray>
#include <QString>

#include <optional>

namespace kalnor::platform {

// The contents of the regular file at path (through links), when it holds at most maxBytes.
// Opened without waiting (a pipe has no writer, a device no end) and checked on what was opened:
// nothing for a pipe, a device, a folder, a larger file or one that cannot be read.
std::optional<QByteArray> ReadSmallFile(const QString& path, qsizetype maxBytes);

// Makes the folder at path and any missing folders above it, through no link of someone else's.
// True when it is there afterwards.
bool MakeFolders(const QString& path);

// The regular file a write of path replaces, when this user may replace it: path itself, or the
// file that links all belonging to this user lead to. A new file counts when its folder is this
// user's own and lets this user add entries (its mode, its read-only attribute, its access
// rights; the modes count for root too). Nothing otherwise: a file or folder of another user's,
// a read-only file or folder, a folder or device at path, a link of someone else's (of the file's
// own chain, or on the way to a folder of it).
std::optional<QString> WritableTarget(const QString& path);

// Replaces target whole: a temporary "target.XXXXXX" beside it (never an existing entry, no link
// followed), given the old file's mode and its hidden and not-indexed attributes, written and
// synced, renamed over it, all in the one folder reached as above (which must still be this
// user's own). On any failure the old file stays as it was and false is returned.
bool ReplaceWhole(const QString& target, const QByteArray& data);

enum class WriteOutcome {
    Written,
    Refused, // this user may not replace it (WritableTarget has nothing); nothing was touched
    Failed,  // the replacement failed; the old file is as it was
};

// WritableTarget and ReplaceWhole in one walk of the path, the missing folders on the way made
// first; with removeLeftovers, this user's temporaries a killed write left beside each file on
// the way go too (only while no other copy may be writing).
WriteOutcome WriteWhole(const QString& path, const QByteArray& data, bool removeLeftovers = false);

// Whether a replacement of path can be written now, tried as WriteWhole would write it: data
// written and synced into a temporary beside the file WritableTarget names, which then goes
// again; the file itself is left alone. For a place the check allows that may still take no
// writes (a write-protected medium, a read-only share whose access rights allow writing, a full
// disk). False where WritableTarget has nothing.
bool TryWriteBeside(const QString& path, const QByteArray& data);

// Removes the temporaries "file.XXXXXX" of ReplaceWhole beside file that belong to this user.
void RemoveOwnTemporariesOf(const QString& file);

} // namespace kalnor::platform
