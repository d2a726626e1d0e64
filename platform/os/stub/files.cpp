// Portable: the file service's primitives (filesbackend.h) on std::filesystem and QFile, by path.
// No owners (everything counts as this user's) and no sync to the disk: a new port replaces this
// with its own backend.
#include "platform/os/filesbackend.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <memory>
#include <system_error>

namespace kalnor::platform::files {

namespace {

namespace fs = std::filesystem;

// Goes through UTF-16, from which std::filesystem converts to the system's own path encoding, so
// names do not depend on an 8-bit locale conversion made here.
fs::path native(const QString& path) {
    return fs::path(path.toStdU16String());
}

// The name must be relative: the path operator / drops the left side when the right one is
// absolute, so "/a" with "/b" gives "/b".
fs::path in(const Folder& at, const QString& name) {
    return native(at.path) / native(name);
}

struct QtFile : File {
    QFile file;
};

// The cast is unchecked. It holds because openForReading and create, which hand out this backend's
// files, make a QtFile.
QFile& fileOf(File& f) {
    return static_cast<QtFile&>(f).file;
}

QString qt(const fs::path& p) {
    return QDir::fromNativeSeparators(QString::fromStdU16String(p.u16string()));
}

Facts::Kind kindOf(fs::file_type type) {
    switch (type) {
    case fs::file_type::not_found:
        return Facts::Kind::None;
    case fs::file_type::symlink:
        return Facts::Kind::Link;
    case fs::file_type::regular:
        return Facts::Kind::File;
    case fs::file_type::directory:
        return Facts::Kind::Folder;
    // A status that could not be read (file_type::none) lands here too, so a failed look is told
    // as Other and not as a free name.
    default:
        return Facts::Kind::Other;
    }
}

class StubBackend final : public Backend {
public:
    Qt::CaseSensitivity nameCase() const override { return Qt::CaseSensitive; }

    std::unique_ptr<Folder> openRoot(const QString& absolute, QStringList& rest) override {
        const fs::path p = native(absolute);
        if (!p.is_absolute())
            return nullptr;
        auto root = std::make_unique<Folder>();
        root->path = qt(p.root_path());
        // For "/home/u/a" the root is "/" and rest becomes home, u, a. The split relies on qt()
        // having turned the separators into slashes.
        rest = qt(p.relative_path()).split(u'/');
        return root;
    }

    std::unique_ptr<Folder> enter(const Folder& at, const QString& name) override {
        std::error_code e;
        if (!fs::is_directory(fs::symlink_status(in(at, name), e)))
            return nullptr;
        return std::make_unique<Folder>();
    }

    bool makeFolder(const Folder& at, const QString& name) override {
        std::error_code e;
        fs::create_directory(in(at, name), e);
        // The answer is what stands there now, not what create_directory returned, which is false
        // for a folder that already existed. A link to a folder does not count, since
        // symlink_status looks at the link itself.
        return fs::is_directory(fs::symlink_status(in(at, name), e));
    }

    QString linkTarget(const Folder& at, const QString& name) override {
        std::error_code e;
        const fs::path target = fs::read_symlink(in(at, name), e);
        return e ? QString() : qt(target);
    }

    Facts facts(const Folder& at, const QString& name) override {
        std::error_code e;
        const fs::file_status st = fs::symlink_status(in(at, name), e);
        Facts f;
        f.mine = true;
        f.kind = kindOf(st.type());
        f.readOnly = (st.permissions() & fs::perms::owner_write) == fs::perms::none;
        f.looks.mode = static_cast<unsigned>(st.permissions() & fs::perms::mask);
        return f;
    }

    Facts folderFacts(const Folder& folder) override {
        std::error_code e;
        // Unlike facts(), this follows a link. On failure the type is not a directory and the kind
        // is Other.
        const fs::file_status st = fs::status(native(folder.path), e);
        Facts f;
        f.mine = true;
        f.kind = fs::is_directory(st) ? Facts::Kind::Folder : Facts::Kind::Other;
        f.readOnly = (st.permissions() & fs::perms::owner_write) == fs::perms::none;
        return f;
    }

    QStringList list(const Folder& folder) override {
        QStringList names;
        std::error_code e;
        // With the error code, a folder that cannot be opened gives an end iterator, so the result
        // is an empty list, as for an empty folder.
        for (const fs::directory_entry& entry : fs::directory_iterator(native(folder.path), e))
            names << qt(entry.path().filename());
        return names;
    }

    Opened openForReading(const QString& path) override {
        // Told by name, before opening: a pipe swapped in between may still be waited on.
        Opened o;
        std::error_code e;
        const fs::path p = native(path);
        o.regular = fs::is_regular_file(p, e);
        if (!o.regular)
            return o;
        o.size = static_cast<qint64>(fs::file_size(p, e));
        auto file = std::make_unique<QtFile>();
        file->file.setFileName(path);
        // A failed open leaves regular true and file null, which tells it from something that is
        // no regular file.
        if (file->file.open(QIODevice::ReadOnly))
            o.file = std::move(file);
        return o;
    }

    qint64 read(File& file, char* into, qint64 most) override {
        return fileOf(file).read(into, most);
    }

    std::unique_ptr<File> create(const Folder& at, const QString& name, const Looks* keep,
                                 bool& exists) override {
        auto file = std::make_unique<QtFile>();
        const fs::path p = in(at, name);
        file->file.setFileName(qt(p));
        exists = false;
        if (!file->file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            std::error_code e;
            // Tells a taken name from other failures. The link itself is looked at, so a dangling
            // link also counts as existing.
            exists = fs::exists(fs::symlink_status(p, e));
            return nullptr;
        }
        std::error_code e;
        // Set once the file is open, so a mode such as 0400 does not stop the writing through this
        // handle. A failure here is ignored and the file keeps its default permissions.
        if (keep && keep->mode != 0)
            fs::permissions(p, static_cast<fs::perms>(keep->mode), e);
        return file;
    }

    qint64 write(File& file, const char* from, qint64 size) override {
        return fileOf(file).write(from, size);
    }

    bool sync(File& file) override { return fileOf(file).flush(); }

    bool close(std::unique_ptr<File> file) override {
        QFile& f = fileOf(*file);
        // Flushed before closing because QFile::close() returns nothing: bytes still in Qt's
        // buffer could fail to be written unnoticed.
        const bool ok = f.flush() && f.error() == QFileDevice::NoError;
        f.close();
        return ok;
    }

    bool rename(const Folder& at, const QString& from, const QString& to) override {
        std::error_code e;
        // Replaces a file already at the new name, which QFile::rename would refuse to do.
        fs::rename(in(at, from), in(at, to), e);
        return !e;
    }

    void syncFolder(const Folder&) override {}

    bool remove(const Folder& at, const QString& name) override {
        std::error_code e;
        // False also when nothing had that name, so false alone does not mean the name is still
        // there.
        return fs::remove(in(at, name), e);
    }
};

} // namespace

Backend& System() {
    static StubBackend backend;
    return backend;
}

} // namespace kalnor::platform::files
