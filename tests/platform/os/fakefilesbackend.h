#pragma once
// A file system in memory behind the file service's primitives (filesbackend.h), so that the
// policy above them runs the same on every machine: entries of this user's, of the system's or of
// another user's, read-only files, Windows' attributes, and the failures a disk can have. It
// counts the calls the policy makes and logs the steps of a write.
#include "platform/os/filesbackend.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>

namespace kalnor::testing {

using platform::files::Facts;
using platform::files::Looks;

class FakeFilesBackend final : public platform::files::Backend {
public:
    struct Entry {
        Facts facts;
        QByteArray bytes;   // of a file
        QString target;     // of a link
        qint64 grownBy = 0; // bytes the file has beyond the size it tells (it grows meanwhile)
    };
    std::map<QString, Entry> entries; // by absolute path; "/" is always there
    Qt::CaseSensitivity names = Qt::CaseSensitive;

    // Failures to come.
    qint64 diskRoom = -1; // bytes the disk still takes; -1: no end
    bool syncFails = false;
    bool renameFails = false;
    int namesTaken = 0; // the next creates find their name taken
    qint64 chunk = 5;   // the most one read or write moves

    QStringList steps; // create NAME, write, sync, close, rename FROM TO, sync folder, remove NAME
    int walkedNames = 0; // names entered from a folder, over all walks

    FakeFilesBackend() { folder(QStringLiteral("/")); }

    Entry& folder(const QString& path, bool mine = true) {
        Entry& e = entries[path];
        e.facts.kind = Facts::Kind::Folder;
        e.facts.mine = mine;
        return e;
    }
    Entry& file(const QString& path, const QByteArray& bytes = "old", bool mine = true) {
        Entry& e = entries[path];
        e.facts.kind = Facts::Kind::File;
        e.facts.mine = mine;
        e.facts.looks.mode = 0644;
        e.bytes = bytes;
        return e;
    }
    Entry& link(const QString& path, const QString& target, bool mine = true) {
        Entry& e = entries[path];
        e.facts.kind = Facts::Kind::Link;
        e.facts.mine = mine;
        e.target = target;
        return e;
    }
    bool has(const QString& path) const { return entries.count(path) != 0; }
    QByteArray bytes(const QString& path) const {
        const auto it = entries.find(path);
        return it == entries.end() ? QByteArray("<none>") : it->second.bytes;
    }
    // The names in a folder, sorted.
    QStringList namesIn(const QString& folderPath) const {
        QStringList found;
        for (const auto& [path, entry] : entries) {
            if (path != folderPath && parentOf(path) == folderPath)
                found << path.mid(path.lastIndexOf(u'/') + 1);
        }
        found.sort();
        return found;
    }

    Qt::CaseSensitivity nameCase() const override { return names; }

    std::unique_ptr<platform::files::Folder> openRoot(const QString& absolute,
                                                      QStringList& rest) override {
        // On Windows the policy makes "/home/me" absolute on the current drive ("Z:/home/me"):
        // the one root here stands for every drive.
        const bool drive = absolute.size() > 2 && absolute.at(0).isLetter() &&
                           absolute.at(1) == u':' && absolute.at(2) == u'/';
        const QString path = drive ? absolute.mid(2) : absolute;
        if (!path.startsWith(u'/'))
            return nullptr;
        auto root = std::make_unique<platform::files::Folder>();
        root->path = QStringLiteral("/");
        rest = path.split(u'/');
        return root;
    }
    std::unique_ptr<platform::files::Folder> enter(const platform::files::Folder& at,
                                                   const QString& name) override {
        ++walkedNames;
        const Entry* e = find(at, name);
        if (!e || e->facts.kind != Facts::Kind::Folder)
            return nullptr;
        return std::make_unique<platform::files::Folder>();
    }
    bool makeFolder(const platform::files::Folder& at, const QString& name) override {
        if (const Entry* e = find(at, name))
            return e->facts.kind == Facts::Kind::Folder;
        folder(in(at, name));
        return true;
    }
    QString linkTarget(const platform::files::Folder& at, const QString& name) override {
        const Entry* e = find(at, name);
        return e && e->facts.kind == Facts::Kind::Link ? e->target : QString();
    }
    Facts facts(const platform::files::Folder& at, const QString& name) override {
        const Entry* e = find(at, name);
        return e ? e->facts : Facts{};
    }
    Facts folderFacts(const platform::files::Folder& f) override {
        const auto it = entries.find(f.path);
        return it == entries.end() ? Facts{} : it->second.facts;
    }
    QStringList list(const platform::files::Folder& f) override { return namesIn(f.path); }

    struct FakeFile : platform::files::File {
        QString path;
        qint64 at = 0;
    };
    Opened openForReading(const QString& path) override {
        Opened o;
        const auto it = entries.find(path);
        if (it == entries.end())
            return o;
        auto f = std::make_unique<FakeFile>();
        f->path = path;
        o.file = std::move(f);
        o.regular = it->second.facts.kind == Facts::Kind::File;
        o.size = it->second.bytes.size() - it->second.grownBy;
        return o;
    }
    qint64 read(platform::files::File& file, char* into, qint64 most) override {
        auto& f = static_cast<FakeFile&>(file);
        const QByteArray& b = entries[f.path].bytes;
        const qint64 n = std::min({most, chunk, b.size() - f.at});
        std::copy_n(b.constData() + f.at, n, into);
        f.at += n;
        return n;
    }
    std::unique_ptr<platform::files::File> create(const platform::files::Folder& at,
                                                  const QString& name, const Looks* keep,
                                                  bool& exists) override {
        exists = namesTaken > 0 || find(at, name) != nullptr;
        if (exists) {
            namesTaken = std::max(0, namesTaken - 1);
            return nullptr;
        }
        Entry& e = file(in(at, name), QByteArray());
        e.facts.looks = keep ? *keep : Looks{0666, false, false};
        steps << QStringLiteral("create ") + name;
        auto f = std::make_unique<FakeFile>();
        f->path = in(at, name);
        return f;
    }
    qint64 write(platform::files::File& file, const char* from, qint64 size) override {
        auto& f = static_cast<FakeFile&>(file);
        qint64 n = std::min(size, chunk);
        if (diskRoom >= 0)
            n = std::min(n, diskRoom);
        if (n == 0)
            return -1;
        if (diskRoom >= 0)
            diskRoom -= n;
        entries[f.path].bytes.append(from, n);
        if (steps.isEmpty() || steps.last() != u"write")
            steps << QStringLiteral("write");
        return n;
    }
    bool sync(platform::files::File&) override {
        steps << QStringLiteral("sync");
        return !syncFails;
    }
    bool close(std::unique_ptr<platform::files::File>) override {
        steps << QStringLiteral("close");
        return true;
    }
    bool rename(const platform::files::Folder& at, const QString& from,
                const QString& to) override {
        steps << QStringLiteral("rename ") + from + u' ' + to;
        const auto it = entries.find(in(at, from));
        if (renameFails || it == entries.end())
            return false;
        Entry moved = it->second;
        entries.erase(it);
        entries[in(at, to)] = moved;
        return true;
    }
    void syncFolder(const platform::files::Folder&) override {
        steps << QStringLiteral("sync folder");
    }
    bool remove(const platform::files::Folder& at, const QString& name) override {
        steps << QStringLiteral("remove ") + name;
        return entries.erase(in(at, name)) != 0;
    }

private:
    static QString in(const platform::files::Folder& at, const QString& name) {
        return at.path.endsWith(u'/') ? at.path + name : at.path + u'/' + name;
    }
    static QString parentOf(const QString& path) {
        const qsizetype slash = path.lastIndexOf(u'/');
        return slash <= 0 ? QStringLiteral("/") : path.left(slash);
    }
    const Entry* find(const platform::files::Folder& at, const QString& name) const {
        const QString wanted = in(at, name);
        for (const auto& [path, entry] : entries) {
            if (path.compare(wanted, names) == 0)
                return &entry;
        }
        return nullptr;
    }
};

} // namespace kalnor::testing
