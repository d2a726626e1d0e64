// The file service's policy, once for every system (filesbackend.h has the primitives it stands
// on): the walk to a folder through trusted links only, the file a write may replace, the
// temporary's name, the whole-or-nothing replacement and what it keeps, the bounded read.
#include "platform/os/files.h"
#include "platform/os/filesbackend.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringView>

#include <algorithm>
#include <utility>
#include <vector>

namespace kalnor::platform {
namespace files {
namespace {

using Kind = Facts::Kind;

constexpr QStringView kTempAlphabet =
    u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr qsizetype kTempSuffixLength = 6;
constexpr int kTempAttempts = 100;
// Read and written at most this much at a time: the systems' calls take no more at once.
constexpr qint64 kChunk = qint64{1} << 20;

QString join(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// path made absolute against the current folder, with '/' between names.
QString absolute(const QString& path) {
    return QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The folder part and the last name of an absolute path.
QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}
QString nameOf(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The folder at an absolute path, reached from its root one name at a time. A link on the way is
// followed only when it belongs to the system (its own, as /bin on a merged /usr, or a profile's
// junctions) or to this user, and at most kMaxLinks of them; ".." goes back the way the walk
// came, so the folder reached is the physical one. With make, missing folders are made.
std::unique_ptr<Folder> openFolder(Backend& b, const QString& path, bool make) {
    QStringList rest;
    std::unique_ptr<Folder> root = b.openRoot(path, rest);
    if (!root)
        return nullptr;
    std::vector<std::unique_ptr<Folder>> way;
    way.push_back(std::move(root));
    int links = 0;
    while (!rest.isEmpty()) {
        const QString name = rest.takeFirst();
        if (name.isEmpty() || name == u".")
            continue;
        if (name == u"..") {
            if (way.size() > 1)
                way.pop_back();
            continue;
        }
        const Folder& at = *way.back();
        std::unique_ptr<Folder> next = b.enter(at, name);
        if (!next && make && b.facts(at, name).kind == Kind::None && b.makeFolder(at, name))
            next = b.enter(at, name);
        if (next) {
            next->path = join(at.path, name);
            way.push_back(std::move(next));
            continue;
        }
        const Facts f = b.facts(at, name);
        if (f.kind != Kind::Link || !(f.mine || f.system) || ++links > kMaxLinks)
            return nullptr;
        const QString target = b.linkTarget(at, name);
        if (target.isEmpty())
            return nullptr;
        QStringList spliced;
        if (QDir::isAbsolutePath(target)) {
            root = b.openRoot(target, spliced);
            if (!root)
                return nullptr;
            way.clear();
            way.push_back(std::move(root));
        } else {
            spliced = target.split(u'/');
        }
        rest = spliced + rest;
    }
    return std::move(way.back());
}

// A folder of this user's that lets this user add entries: read-only means leave it alone, for
// root too.
bool canAddTo(Backend& b, const Folder& folder) {
    const Facts f = b.folderFacts(folder);
    return f.kind == Kind::Folder && f.mine && !f.readOnly && !f.denied;
}

void removeTemporaries(Backend& b, const Folder& folder, const QString& name) {
    for (const QString& entry : b.list(folder)) {
        if (!IsTemporaryOf(entry, name, b.nameCase()))
            continue;
        const Facts f = b.facts(folder, entry);
        if (f.kind == Kind::File && f.mine && !f.readOnly)
            b.remove(folder, entry);
    }
}

struct Target {
    std::unique_ptr<Folder> folder;
    QString name;
};

// The entry a write of path replaces, in its folder (kept open for the write): see
// WritableTarget in files.h.
std::optional<Target> findTarget(Backend& b, const QString& path, bool make, bool removeLeftovers) {
    QString p = absolute(path);
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        std::unique_ptr<Folder> folder = openFolder(b, folderOf(p), make && hop == 0);
        const QString name = nameOf(p);
        if (!folder || name.isEmpty() || name == u"." || name == u"..")
            return std::nullopt;
        if (removeLeftovers)
            removeTemporaries(b, *folder, name);
        const Facts f = b.facts(*folder, name);
        switch (f.kind) {
        case Kind::None:
            // Nothing there: a new file, unless a link led here.
            if (hop > 0 || !canAddTo(b, *folder))
                return std::nullopt;
            return Target{std::move(folder), name};
        case Kind::Link: {
            if (!f.mine)
                return std::nullopt;
            const QString target = b.linkTarget(*folder, name);
            if (target.isEmpty())
                return std::nullopt;
            p = QDir::isAbsolutePath(target) ? target : join(folder->path, target);
            continue;
        }
        case Kind::File:
            if (!f.mine || f.readOnly || f.denied || !canAddTo(b, *folder))
                return std::nullopt;
            return Target{std::move(folder), name};
        case Kind::Folder:
        case Kind::Other:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

QString temporaryName(const QString& name) {
    QString temp = name + u'.';
    for (qsizetype i = 0; i < kTempSuffixLength; ++i)
        temp += kTempAlphabet.at(
            QRandomGenerator::global()->bounded(static_cast<quint32>(kTempAlphabet.size())));
    return temp;
}

bool writeAll(Backend& b, File& file, const QByteArray& data) {
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n =
            b.write(file, data.constData() + done, std::min(data.size() - done, kChunk));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// name in folder replaced whole: a temporary beside it that looks as the old file did (its mode;
// hidden stays hidden, unindexed unindexed), written, synced, renamed over it. On any failure the
// temporary goes and the old file stays. Without rename the temporary goes once written, as a
// trial of the replacement.
bool replaceIn(Backend& b, const Folder& folder, const QString& name, const QByteArray& data,
               bool rename = true) {
    if (!canAddTo(b, folder))
        return false;
    const Facts old = b.facts(folder, name);
    const std::optional<Looks> keep =
        old.kind == Kind::File ? std::optional(old.looks) : std::nullopt;
    QString temp;
    std::unique_ptr<File> file;
    for (int attempt = 0; attempt < kTempAttempts && !file; ++attempt) {
        temp = temporaryName(name);
        bool exists = false;
        file = b.create(folder, temp, keep ? &*keep : nullptr, exists);
        if (!file && !exists)
            return false;
    }
    if (!file)
        return false;
    bool ok = writeAll(b, *file, data) && b.sync(*file);
    ok = b.close(std::move(file)) && ok;
    if (!rename) {
        b.remove(folder, temp);
        return ok;
    }
    ok = ok && b.rename(folder, temp, name);
    if (!ok) {
        b.remove(folder, temp);
        return false;
    }
    b.syncFolder(folder);
    return true;
}

} // namespace

bool IsTemporaryOf(const QString& entry, const QString& fileName, Qt::CaseSensitivity cs) {
    if (entry.size() != fileName.size() + 1 + kTempSuffixLength ||
        !entry.startsWith(fileName, cs) || entry.at(fileName.size()) != u'.')
        return false;
    return std::all_of(entry.begin() + fileName.size() + 1, entry.end(),
                       [](QChar c) { return kTempAlphabet.contains(c); });
}

std::optional<QByteArray> ReadSmallFile(Backend& b, const QString& path, qsizetype maxBytes) {
    const Backend::Opened opened = b.openForReading(path);
    if (!opened.file || !opened.regular || opened.size > maxBytes)
        return std::nullopt;
    // One byte more than allowed tells a file that grew since.
    QByteArray data(maxBytes + 1, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        const qint64 n =
            b.read(*opened.file, data.data() + done, std::min<qint64>(data.size() - done, kChunk));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    if (done > maxBytes)
        return std::nullopt;
    data.truncate(done);
    return data;
}

bool MakeFolders(Backend& b, const QString& path) {
    return openFolder(b, absolute(path), true) != nullptr;
}

std::optional<QString> WritableTarget(Backend& b, const QString& path) {
    const std::optional<Target> t = findTarget(b, path, false, false);
    if (!t)
        return std::nullopt;
    return join(t->folder->path, t->name);
}

bool ReplaceWhole(Backend& b, const QString& target, const QByteArray& data) {
    const QString p = absolute(target);
    const std::unique_ptr<Folder> folder = openFolder(b, folderOf(p), false);
    const QString name = nameOf(p);
    return folder && !name.isEmpty() && replaceIn(b, *folder, name, data);
}

WriteOutcome WriteWhole(Backend& b, const QString& path, const QByteArray& data,
                        bool removeLeftovers) {
    const std::optional<Target> t = findTarget(b, path, true, removeLeftovers);
    if (!t)
        return WriteOutcome::Refused;
    return replaceIn(b, *t->folder, t->name, data) ? WriteOutcome::Written : WriteOutcome::Failed;
}

bool TryWriteBeside(Backend& b, const QString& path, const QByteArray& data) {
    const std::optional<Target> t = findTarget(b, path, false, false);
    return t && replaceIn(b, *t->folder, t->name, data, false);
}

void RemoveOwnTemporariesOf(Backend& b, const QString& file) {
    const QString p = absolute(file);
    if (const std::unique_ptr<Folder> folder = openFolder(b, folderOf(p), false))
        removeTemporaries(b, *folder, nameOf(p));
}

} // namespace files

std::optional<QByteArray> ReadSmallFile(const QString& path, qsizetype maxBytes) {
    return files::ReadSmallFile(files::System(), path, maxBytes);
}

bool MakeFolders(const QString& path) {
    return files::MakeFolders(files::System(), path);
}

std::optional<QString> WritableTarget(const QString& path) {
    return files::WritableTarget(files::System(), path);
}

bool ReplaceWhole(const QString& target, const QByteArray& data) {
    return files::ReplaceWhole(files::System(), target, data);
}

WriteOutcome WriteWhole(const QString& path, const QByteArray& data, bool removeLeftovers) {
    return files::WriteWhole(files::System(), path, data, removeLeftovers);
}

bool TryWriteBeside(const QString& path, const QByteArray& data) {
    return files::TryWriteBeside(files::System(), path, data);
}

void RemoveOwnTemporariesOf(const QString& file) {
    files::RemoveOwnTemporariesOf(files::System(), file);
}

} // namespace kalnor::platform
