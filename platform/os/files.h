#pragma once
// Files of this user's, written so that nobody else's file is ever touched: the file a write may
// replace (through links only when they and their target are this user's own), a whole-or-nothing
// replacement that keeps the old file's mode, and the removal of temporaries a killed write left.
// Qt Core and POSIX only.
#include <QByteArray>
#include <QString>

#include <optional>

namespace kalnor::platform {

// The regular file a write of path replaces, when this user may replace it: path itself, or the
// file that links all belonging to this user lead to. A new file counts when its folder is this
// user's own and its mode lets this user add entries (also for root). Nothing otherwise: a file
// or folder of another user's, a read-only file or folder, a folder or device at path, a link
// of someone else's.
std::optional<QByteArray> WritableTarget(const QString& path);

// Replaces target whole: a temporary "target.XXXXXX" beside it (O_EXCL, no link followed), given
// the old file's mode, written and synced, renamed over it. On any failure the old file stays as
// it was and false is returned.
bool ReplaceWhole(const QByteArray& target, const QByteArray& data);

// Removes the temporaries "file.XXXXXX" of ReplaceWhole beside file that belong to this user.
void RemoveOwnTemporariesOf(const QString& file);

} // namespace kalnor::platform
