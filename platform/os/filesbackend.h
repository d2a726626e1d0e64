#pragma once
// Below the file service (files.h): the few primitives an operating system gives it, and the
// service's policy written once against them (files.cpp). A backend (posix/, win/, stub/
// files.cpp) writes only the primitives: open a folder by its name without following a link,
// say what an entry is and whose, list a folder, make a folder, read a link; open a file for
// reading without waiting, read, create a new file, write, sync, rename, remove. Which links are
// followed, how many, the temporary's name, the whole-or-nothing replacement and what it keeps of
// the old file are the policy's, tested on a fake backend. Only the backends and the policy's
// tests include this; everyone else uses files.h.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace kalnor::platform {
enum class WriteOutcome;
} // namespace kalnor::platform

namespace kalnor::platform::files {

// Links followed at most on the way to a file, as the systems themselves do.
inline constexpr int kMaxLinks = 40;

// How a file looks beside its bytes: what a replacement can keep of the old file.
struct Looks {
    unsigned mode = 0;       // POSIX permission bits (07777); 0 where the system has none
    bool hidden = false;     // Windows' hidden attribute
    bool notIndexed = false; // Windows' not-content-indexed attribute
    bool operator==(const Looks&) const = default;
};

// What the backend knows of an entry, the entry itself (a link is not followed).
struct Facts {
    enum class Kind { None, File, Folder, Link, Other };
    Kind kind = Kind::None; // None: nothing there; Other: a device, a pipe, or it cannot be told
    bool mine = false;      // it belongs to this user
    bool system = false;    // it belongs to the system (root; LocalSystem, Administrators...)
    // The user's write permission is off or the read-only attribute set; of a folder also a
    // file system that takes no writes, or a mode that does not let its owner enter it.
    bool readOnly = false;
    bool denied = false; // the access rights refuse this user what a replacement needs
    Looks looks;         // of a file
};

// A folder the walk reached. path is physical (no link on the way), with '/' between names; the
// policy sets it, the backend keeps whatever else it needs to work relative to the folder.
struct Folder {
    virtual ~Folder() = default;
    QString path;
};

// A file opened for reading or writing.
struct File {
    virtual ~File() = default;
};

class Backend {
public:
    virtual ~Backend() = default;

    // How the system compares names (Windows ignores case).
    virtual Qt::CaseSensitivity nameCase() const = 0;

    // The root of an absolute path ("/", "C:/", "//server/share"); rest gets the names after it.
    // Nothing for a relative path.
    virtual std::unique_ptr<Folder> openRoot(const QString& absolute, QStringList& rest) = 0;
    // The folder name in at, when it is a folder itself: never through a link.
    virtual std::unique_ptr<Folder> enter(const Folder& at, const QString& name) = 0;
    // Makes the folder name in at (mode 0777 less the umask, where there are modes); true when
    // it is there afterwards.
    virtual bool makeFolder(const Folder& at, const QString& name) = 0;
    // Where the link name in at leads: absolute, or relative to at; empty when it cannot be told.
    virtual QString linkTarget(const Folder& at, const QString& name) = 0;
    virtual Facts facts(const Folder& at, const QString& name) = 0;
    virtual Facts folderFacts(const Folder& folder) = 0;
    virtual QStringList list(const Folder& folder) = 0; // the names in it, without . and ..

    // The file at path (through links) opened for reading without waiting (a pipe without a
    // writer, a device), and what was opened: a regular file, and its size.
    struct Opened {
        std::unique_ptr<File> file;
        bool regular = false;
        qint64 size = 0;
    };
    virtual Opened openForReading(const QString& path) = 0;
    // At most most bytes; 0 at the end, -1 on an error.
    virtual qint64 read(File& file, char* into, qint64 most) = 0;

    // A new file name in at, never an existing entry nor through a link, private while it is
    // written: looking like keep when given (and then only as far as keep says), else as a new
    // file usually does. exists tells a name already taken.
    virtual std::unique_ptr<File> create(const Folder& at, const QString& name, const Looks* keep,
                                         bool& exists) = 0;
    // Some of the bytes; how many were written, -1 on an error.
    virtual qint64 write(File& file, const char* from, qint64 size) = 0;
    virtual bool sync(File& file) = 0;                  // on the disk
    virtual bool close(std::unique_ptr<File> file) = 0; // false when the last writes failed
    // Renames from over to, in at; the rename itself reaches the disk before it returns where
    // the system can say so, else with syncFolder.
    virtual bool rename(const Folder& at, const QString& from, const QString& to) = 0;
    virtual void syncFolder(const Folder& at) = 0;
    virtual bool remove(const Folder& at, const QString& name) = 0;
};

// The backend of this build.
Backend& System();

// The policy on any backend: files.h's functions are these on System().
std::optional<QByteArray> ReadSmallFile(Backend& b, const QString& path, qsizetype maxBytes);
bool MakeFolders(Backend& b, const QString& path);
std::optional<QString> WritableTarget(Backend& b, const QString& path);
bool ReplaceWhole(Backend& b, const QString& target, const QByteArray& data);
WriteOutcome WriteWhole(Backend& b, const QString& path, const QByteArray& data,
                        bool removeLeftovers);
bool TryWriteBeside(Backend& b, const QString& path, const QByteArray& data);
void RemoveOwnTemporariesOf(Backend& b, const QString& file);

// Whether entry is a temporary "fileName.XXXXXX" of ReplaceWhole's.
bool IsTemporaryOf(const QString& entry, const QString& fileName, Qt::CaseSensitivity cs);

} // namespace kalnor::platform::files
