// POSIX: the file service's primitives (filesbackend.h) on descriptors. A folder is held open
// (O_PATH) and everything in it is done relative to it with the *at calls, so a folder swapped
// for a link after it was reached changes nothing; no call follows a link of the last name.
#include "platform/os/filesbackend.h"

#include <QFile>

#include <array>
#include <memory>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kalnor::platform::files {

namespace {

// A file descriptor closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor over: the destructor then finds -1 and closes nothing, so the caller
    // must close it or give it to another owner.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

struct PosixFolder : Folder {
    explicit PosixFolder(int opened) : fd(opened) {}
    Fd fd;
};

struct PosixFile : File {
    explicit PosixFile(int opened) : fd(opened) {}
    Fd fd;
};

// The cast is unchecked, so the folder must have come from this backend's openRoot() or enter().
int fdOf(const Folder& f) {
    return static_cast<const PosixFolder&>(f).fd.get();
}
int fdOf(File& f) {
    return static_cast<PosixFile&>(f).fd.get();
}

QByteArray enc(const QString& name) {
    return QFile::encodeName(name);
}

Facts factsOf(const struct stat& st) {
    Facts f;
    if (S_ISLNK(st.st_mode))
        f.kind = Facts::Kind::Link;
    else if (S_ISREG(st.st_mode))
        f.kind = Facts::Kind::File;
    else if (S_ISDIR(st.st_mode))
        f.kind = Facts::Kind::Folder;
    else
        f.kind = Facts::Kind::Other;
    f.mine = st.st_uid == ::geteuid();
    f.system = st.st_uid == 0;
    f.readOnly = !(st.st_mode & S_IWUSR);
    // The file type bits are dropped and the set-id and sticky bits stay with the permissions:
    // 0100644 becomes 0644.
    f.looks.mode = st.st_mode & 07777;
    return f;
}

class PosixBackend final : public Backend {
public:
    Qt::CaseSensitivity nameCase() const override { return Qt::CaseSensitive; }

    // The split keeps empty parts: "/home/a" leaves "", "home" and "a" in rest, so whoever walks
    // it with enter() has to pass over the empty ones. A relative path gives null and leaves rest
    // as it was.
    std::unique_ptr<Folder> openRoot(const QString& absolute, QStringList& rest) override {
        if (!absolute.startsWith(u'/'))
            return nullptr;
        const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        auto root = std::make_unique<PosixFolder>(fd);
        root->path = QStringLiteral("/");
        rest = absolute.split(u'/');
        return root;
    }

    std::unique_ptr<Folder> enter(const Folder& at, const QString& name) override {
        // With O_NOFOLLOW a link fails to open even when it leads to a folder; linkTarget() reads
        // where it points.
        const int fd = ::openat(fdOf(at), enc(name).constData(),
                                O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        return std::make_unique<PosixFolder>(fd);
    }

    bool makeFolder(const Folder& at, const QString& name) override {
        // EEXIST counts as made, whatever has the name, so only a following enter() shows that it
        // is a folder. The umask narrows 0777.
        return ::mkdirat(fdOf(at), enc(name).constData(), 0777) == 0 || errno == EEXIST;
    }

    QString linkTarget(const Folder& at, const QString& name) override {
        std::array<char, PATH_MAX> buf{};
        const ssize_t n = ::readlinkat(fdOf(at), enc(name).constData(), buf.data(), buf.size());
        // readlinkat cuts a long target without an error, so a completely filled buffer counts as
        // a failure, as an empty target does.
        if (n <= 0 || static_cast<std::size_t>(n) >= buf.size())
            return {};
        return QFile::decodeName(QByteArray(buf.data(), static_cast<qsizetype>(n)));
    }

    Facts facts(const Folder& at, const QString& name) override {
        struct stat st = {};
        if (::fstatat(fdOf(at), enc(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            Facts none;
            // Only ENOENT means that the name is free. Another failure, such as EACCES, gives
            // Other, so an entry that could not be examined is not taken for a missing one.
            none.kind = errno == ENOENT ? Facts::Kind::None : Facts::Kind::Other;
            return none;
        }
        return factsOf(st);
    }

    Facts folderFacts(const Folder& folder) override {
        struct stat st = {};
        struct statvfs fs = {};
        if (::fstat(fdOf(folder), &st) != 0 || ::fstatvfs(fdOf(folder), &fs) != 0) {
            Facts unknown;
            unknown.kind = Facts::Kind::Other;
            return unknown;
        }
        Facts f = factsOf(st);
        // Changing entries takes both write and search permission, so this replaces the write-bit
        // test of factsOf(): 0700 passes, while 0600 and 0500 count as read-only. So does a folder
        // on a file system mounted read-only.
        f.readOnly = (st.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR) ||
                     (fs.f_flag & ST_RDONLY) != 0;
        return f;
    }

    QStringList list(const Folder& folder) override {
        QStringList names;
        // An O_PATH descriptor cannot be read from, so the same folder is opened again through
        // ".", which holds even if it has been renamed since.
        const int fd = ::openat(fdOf(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return names;
        // On success the stream owns the descriptor and closedir closes it; only after a failure
        // is it still to be closed here.
        DIR* entries = ::fdopendir(fd);
        if (!entries) {
            ::close(fd);
            return names;
        }
        while (const dirent* e = ::readdir(entries)) {
            const std::string_view name(e->d_name);
            if (name != "." && name != "..")
                names << QFile::decodeName(e->d_name);
        }
        ::closedir(entries);
        return names;
    }

    Opened openForReading(const QString& path) override {
        Opened o;
        // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; regular then tells
        // the caller what was opened. This call takes a whole path and follows links in it.
        const int fd = ::open(enc(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return o;
        o.file = std::make_unique<PosixFile>(fd);
        struct stat st = {};
        if (::fstat(fd, &st) == 0) {
            o.regular = S_ISREG(st.st_mode);
            o.size = st.st_size;
        }
        return o;
    }

    qint64 read(File& file, char* into, qint64 most) override {
        // Repeated only when a signal interrupted it. The result may be less than asked for; 0 is
        // the end of the file and -1 an error.
        for (;;) {
            const ssize_t n = ::read(fdOf(file), into, static_cast<size_t>(most));
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

    std::unique_ptr<File> create(const Folder& at, const QString& name, const Looks* keep,
                                 bool& exists) override {
        // Private until it holds the old file's mode; a new file gets the usual mode.
        const QByteArray n = enc(name);
        // O_EXCL refuses a name already taken, even by a dangling link, and exists tells that case
        // from other failures. Without keep the umask applies: 0666 under 022 gives 0644.
        Fd fd(::openat(fdOf(at), n.constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keep ? 0600 : 0666));
        exists = !fd.valid() && errno == EEXIST;
        if (!fd.valid())
            return nullptr;
        // fchmod ignores the umask, so the old mode is taken over exactly. If it fails, the new
        // file is removed again and exists stays false.
        if (keep && ::fchmod(fd.get(), keep->mode) != 0) {
            ::unlinkat(fdOf(at), n.constData(), 0);
            return nullptr;
        }
        return std::make_unique<PosixFile>(fd.release());
    }

    qint64 write(File& file, const char* from, qint64 size) override {
        for (;;) {
            // A write may take fewer bytes than given; the caller has to go on with the rest.
            const ssize_t n = ::write(fdOf(file), from, static_cast<size_t>(size));
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

    bool sync(File& file) override { return ::fsync(fdOf(file)) == 0; }

    bool close(std::unique_ptr<File> file) override {
        // Released first, so that Fd's destructor does not close the same number again, which
        // another open may have been given by then. The result counts because some file systems
        // report a failed write only at close.
        return ::close(static_cast<PosixFile&>(*file).fd.release()) == 0;
    }

    bool rename(const Folder& at, const QString& from, const QString& to) override {
        // An existing file named to is replaced in one step: others see either the old one or the
        // new one.
        return ::renameat(fdOf(at), enc(from).constData(), fdOf(at), enc(to).constData()) == 0;
    }

    // Makes a rename in the folder last through a power cut, which syncing the file alone does not
    // promise. Failure is not reported.
    void syncFolder(const Folder& at) override {
        // Where the folder can be opened for it.
        if (const Fd synced(::openat(fdOf(at), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            synced.valid())
            ::fsync(synced.get());
    }

    bool remove(const Folder& at, const QString& name) override {
        return ::unlinkat(fdOf(at), enc(name).constData(), 0) == 0;
    }
};

} // namespace

Backend& System() {
    // Made at the first call and shared by all callers; it has no fields, and open descriptors
    // belong to the Folder and File objects it hands out.
    static PosixBackend backend;
    return backend;
}

} // namespace kalnor::platform::files
