#include "calculator/settings.h"
#include "calculator/settingsplace.h"
#include "platform/os/files.h"
#include "platform/os/places.h"
#include "tests/common/filesizelimit.h"
#include "tests/common/runas.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <ostream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

// gtest finds PrintTo by argument-dependent lookup, so this one has to stand in QString's own
// namespace, which the macro opens when Qt is built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace kalnor {
// The options print as one run of digits: with only mnu21 and mnu23 on, the text ends in "10100}".
void PrintTo(const IniSettings& s, std::ostream* os) {
    *os << "{Top=" << s.Top << " Left=" << s.Left << " mnu21..25=" << s.mnu21 << s.mnu22 << s.mnu23
        << s.mnu24 << s.mnu25 << "}";
}
} // namespace kalnor

namespace {

using kalnor::IniSettings;

// The window's design position, which the file leaves alone unless it holds a usable number.
IniSettings designState() {
    // The options keep the struct's own defaults, which are off, so a case that expects one on
    // shows that the file's line did it.
    IniSettings s;
    s.Left = 2535;
    s.Top = 3630;
    return s;
}

// Edits a copy of the design state, so a case names only what its file should change while the
// comparison still covers the fields that must stay as they were.
template <typename F> IniSettings designWith(F change) {
    IniSettings s = designState();
    change(s);
    return s;
}

// Each test gets a new folder of its own, removed with the fixture. kalnor.ini is not in it until
// a test puts it there.
class SettingsFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("kalnor.ini"); }

    // The bytes are flushed when f is destroyed at the end of the call, so a reader may open the
    // file straight after. A failed ASSERT leaves only this helper, and the test calling it goes
    // on.
    void putFile(const QByteArray& bytes, const QString& p) const {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    void putFile(const QByteArray& bytes) const { putFile(bytes, path()); }

    // A file that can't be opened gives a marker text instead of an empty array, so it can't pass
    // for an empty file.
    QByteArray fileBytes() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    // start is a copy that the reader changes in place, and what comes back is that copy with the
    // file's lines applied. It uses EXPECT because ASSERT works only in functions that return
    // void.
    IniSettings readFrom(const QByteArray& bytes, IniSettings start = designState()) const {
        putFile(bytes);
        EXPECT_TRUE(kalnor::ReadSettingsFile(path(), start));
        return start;
    }

    // A fatal failure here keeps the test's body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

// The length comes from the array type, since a QByteArray built from a bare pointer would stop at
// the first NUL. N counts the literal's terminator, hence N - 1: for "a\0b" N is 4 and three bytes
// are kept.
template <std::size_t N> QByteArray withNuls(const char (&bytes)[N]) {
    return QByteArray(bytes, N - 1);
}

// expected is the whole struct after reading over the design state, so a case that expects the
// plain design state says that its line must be ignored.
struct ReadCase {
    const char* what;
    QByteArray bytes;
    IniSettings expected;
};

// Options and positions follow different rules. An option needs its name, one blank and "True" as
// the last text on the line, so "mnu23 True" counts although it has no equals sign. A position
// needs its key padded to exactly ten characters before the equals sign, so "Left=100" and a "Top"
// one blank short are both ignored. One CR before the LF belongs to the line end, but a second one
// is text and spoils the line.
TEST_F(SettingsFileTest, ReaderAppliesOnlyExactLines) {
    const IniSettings design = designState();
    const std::vector<ReadCase> cases = {
        // Options: name and one blank at the start, "True" at the very end.
        {"written form", "mnu21     =True\r\n", designWith([](auto& s) { s.mnu21 = true; })},
        {"one blank", "mnu21 =True\r\n", designWith([](auto& s) { s.mnu21 = true; })},
        {"no equals sign", "mnu23 True", designWith([](auto& s) { s.mnu23 = true; })},
        {"LF end", "mnu25     =True\n", designWith([](auto& s) { s.mnu25 = true; })},
        {"no final line end", "mnu24     =True", designWith([](auto& s) { s.mnu24 = true; })},
        {"all five",
         "mnu21     =True\r\nmnu22     =True\r\nmnu23     =True\r\nmnu24     =True\r\nmnu25     "
         "=True\r\n",
         designWith([](auto& s) { s.mnu21 = s.mnu22 = s.mnu23 = s.mnu24 = s.mnu25 = true; })},
        {"no blank", "mnu21=True\r\n", design},
        {"lower-case true", "mnu21     =true\r\n", design},
        {"upper-case name", "MNU21     =True\r\n", design},
        {"leading blank", " mnu21     =True\r\n", design},
        {"trailing blank", "mnu21     =True \r\n", design},
        {"two CRs", "mnu21     =True\r\r\n", design},
        {"False", "mnu22     =False\r\n", design},
        {"unknown option", "mnu26     =True\r\n", design},
        // Sections, blank lines and other keys.
        {"section and blanks",
         "[Settings]\r\n\r\nOther=1\r\n   \r\nmnu22     =True\r\n[mnu23     =True\r\n",
         designWith([](auto& s) { s.mnu22 = true; })},
        // Positions: exact key, blanks around a whole number ignored.
        {"both positions", "Top       =100\r\nLeft      =-150\r\n", designWith([](auto& s) {
             s.Top = 100;
             s.Left = -150;
         })},
        {"blanks around", "Top       =   42   \r\nLeft      =\t7\t\n", designWith([](auto& s) {
             // Tabs count as blanks around the number too, and the second line ends in a bare LF.
             s.Top = 42;
             s.Left = 7;
         })},
        {"decimal forms", "Top       =+.5\r\nLeft      =5.\r\n", designWith([](auto& s) {
             // Digits may be left out on one side of the point, though not on both: "." alone is
             // refused in the next test.
             s.Top = 0.5;
             s.Left = 5;
         })},
        {"exponents", "Top       =1.5E+3\r\nLeft      =-25D1\r\n", designWith([](auto& s) {
             // D marks an exponent just as E does, so -25D1 is -25 times 10, which gives -250.
             s.Top = 1500;
             s.Left = -250;
         })},
        {"last line wins", "Top       =1\r\nTop       =2\r\n",
         designWith([](auto& s) { s.Top = 2; })},
        {"bad value keeps the earlier one", "Top       =1\r\nTop       =x\r\n",
         designWith([](auto& s) { s.Top = 1; })},
        {"short key", "Top      =100\r\nLeft=100\r\n", design},
        {"lower-case key", "top       =100\r\n", design},
        // Bytes that are not text do not disturb the lines around them.
        {"NUL and invalid UTF-8", withNuls("\0\xff\xfe\r\nmnu24 \0\xff=True\r\n"),
         designWith([](auto& s) { s.mnu24 = true; })},
    };
    // Each round writes to the same path. Opening for writing truncates the file, so nothing of
    // the previous case is left in it.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readFrom(c.bytes), c.expected);
    }
}

// The text must be a number from end to end: "12abc" and "1 2" are refused, not read as 12 and 1.
// 1e39 fits a double but lies beyond single precision, which ends near 3.4E+38, and 1e400 is too
// large even for a double.
TEST_F(SettingsFileTest, NonNumericPositionLeavesPositionAlone) {
    for (const char* value : {"", "   ", "abc", "12abc", "1 2", "1e", "1e+", "-", ".", "1.2.3",
                              "&H10", "inf", "nan", "1e39", "-1e39", "1e400"}) {
        SCOPED_TRACE(value);
        // The same text goes into both lines, so Top and Left are each tried with it.
        const QByteArray bytes =
            QByteArray("Top       =") + value + "\r\nLeft      =" + value + "\r\n";
        EXPECT_EQ(readFrom(bytes), designState());
    }
}

// Reading can turn an option on but never off. "False", an empty value, a lower-case "true" and a
// line without a value all leave an option that is already on as it was. To see a saved "False"
// take effect, a caller has to start from settings with the option off.
TEST_F(SettingsFileTest, FileNeverUnchecksAnOption) {
    IniSettings allOn = designState();
    allOn.mnu21 = allOn.mnu22 = allOn.mnu23 = allOn.mnu24 = allOn.mnu25 = true;
    EXPECT_EQ(readFrom("mnu21     =False\r\nmnu22     =\r\nmnu23     =true\r\nmnu24 \r\n", allOn),
              allOn);
}

// The reader's length limit must lie between the 3,010 characters of the mnu23 line and the 10,010
// of the two long ones. The first long line shows that the rest of it is skipped up to its line
// end, because mnu22 right after it still counts. The last one has no line end, so skipping must
// also stop at the end of the file.
TEST_F(SettingsFileTest, OverlongLineIsIgnoredAndReadingGoesOn) {
    const QByteArray longOption = "mnu21 " + QByteArray(10000, ' ') + "True\r\n";
    const QByteArray fitting = "mnu23 " + QByteArray(3000, ' ') + "True\r\n";
    const QByteArray longAtEnd = "mnu24 " + QByteArray(10000, ' ') + "True";
    EXPECT_EQ(readFrom(longOption + "mnu22     =True\r\n" + fitting + longAtEnd),
              designWith([](auto& s) { s.mnu22 = s.mnu23 = true; }));
}

// The same struct goes through both failed reads and is compared once at the end, so a change made
// by either would show.
TEST_F(SettingsFileTest, NoReadableFileReturnsFalseAndChangesNothing) {
    IniSettings s = designState();
    EXPECT_FALSE(kalnor::ReadSettingsFile(path(), s));
    // A folder of that name exists but can't be read as a file, so testing for existence alone
    // would not be enough.
    ASSERT_TRUE(QDir(dir.path()).mkdir("kalnor.ini"));
    EXPECT_FALSE(kalnor::ReadSettingsFile(path(), s));
    EXPECT_EQ(s, designState());
}

// Each name is padded to ten characters before the equals sign, and each line, the last included,
// ends in CRLF. The reader accepts Top and Left only with this padding, so changing the width in
// the writer alone would make saved positions be ignored.
TEST_F(SettingsFileTest, WriterWritesTheSevenLinesExactly) {
    IniSettings s;
    s.Top = 3630;
    s.Left = -150;
    s.mnu21 = s.mnu23 = s.mnu25 = true;
    ASSERT_TRUE(kalnor::WriteSettingsFile(path(), s));
    EXPECT_EQ(fileBytes(), QByteArray("Top       =3630\r\n"
                                      "Left      =-150\r\n"
                                      "mnu21     =True\r\n"
                                      "mnu22     =False\r\n"
                                      "mnu23     =True\r\n"
                                      "mnu24     =False\r\n"
                                      "mnu25     =True\r\n"));
}

// Positions are held as doubles but written as singles with fifteen significant digits. 1e300 is
// clamped to the largest single and not written as infinity, a text the reader refuses.
TEST_F(SettingsFileTest, WriterConvertsPositionsAtSinglePrecision) {
    IniSettings s;
    s.Top = 0.1;    // the nearest single is 0.100000001490116119...
    s.Left = 1e300; // beyond single precision: the largest single
    ASSERT_TRUE(kalnor::WriteSettingsFile(path(), s));
    EXPECT_TRUE(fileBytes().startsWith("Top       =0.100000001490116\r\n"
                                       "Left      =3.40282346638529E+38\r\n"));
}

// The positions used here are exact in single precision, so the comparison can be exact; 0.1 would
// not come back equal.
TEST_F(SettingsFileTest, ReadingBackWhatWasWrittenRestoresIt) {
    IniSettings mixed;
    mixed.Top = -150;
    mixed.Left = 12.5;
    mixed.mnu22 = mixed.mnu24 = true;
    IniSettings allOn = designState();
    allOn.mnu21 = allOn.mnu22 = allOn.mnu23 = allOn.mnu24 = allOn.mnu25 = true;
    for (const IniSettings& written : {designState(), mixed, allOn}) {
        SCOPED_TRACE(::testing::PrintToString(written));
        ASSERT_TRUE(kalnor::WriteSettingsFile(path(), written));
        // Starts with all options off, because reading can't clear one: from a struct with them
        // on, a lost "False" would go unnoticed or fail wrongly.
        IniSettings read;
        ASSERT_TRUE(kalnor::ReadSettingsFile(path(), read));
        EXPECT_EQ(read, written);
    }
}

// Two levels have to be made, config and kalnor inside it, so creating only the last folder would
// not do.
TEST_F(SettingsFileTest, WriterCreatesAMissingFolder) {
    const QString nested = dir.filePath("config/kalnor/kalnor.ini");
    ASSERT_TRUE(kalnor::WriteSettingsFile(nested, designState()));
    IniSettings read;
    ASSERT_TRUE(kalnor::ReadSettingsFile(nested, read));
    EXPECT_EQ(read, designState());
}

// Puts an old file in place, makes the write fail halfway by limiting the size of files, then
// expects the old bytes to be there still. Writing straight into the file would have destroyed
// them before the failure was noticed.
TEST_F(SettingsFileTest, FailedWriteLeavesThePreviousFileIntact) {
    const QByteArray old = "Top       =1\r\nLeft      =2\r\nmnu21     =True\r\n";
    putFile(old);
    IniSettings s = designState();
    s.mnu22 = true;
    bool limited = false, written = false;
    {
        // Nothing reports from inside: the test's own output may be a file under the limit too.
        kalnor::testing::FileSizeLimit full(16);
        limited = full.applied;
        // If the limit could not be set, the write is not tried at all, since it would succeed and
        // replace the old file.
        written = limited && kalnor::WriteSettingsFile(path(), s);
    }
    ASSERT_TRUE(limited);
    EXPECT_FALSE(written);
    EXPECT_EQ(fileBytes(), old);
    // Hidden entries are listed too, so a temporary file left by the failed write would show up
    // whatever its name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"kalnor.ini"});
}

// One target is a folder that has the settings file's name, the other runs through a plain file,
// under which no folder can be made. Both writes must fail without a trace: the folder is still a
// folder and no temporary file is left.
TEST_F(SettingsFileTest, UnwritableTargetsFail) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("kalnor.ini"));
    putFile("x", dir.filePath("plainfile"));
    for (const QString& target : {path(), dir.filePath("plainfile/kalnor.ini")}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_FALSE(kalnor::WriteSettingsFile(target, designState()));
    }
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"kalnor.ini", "plainfile"}));
}

// The dangling link counts as existing, so the function has to look at the entry itself.
// QFile::exists follows links and would say no here.
TEST_F(SettingsFileTest, FileExistsFindsAnyEntry) {
    putFile("", dir.filePath("file"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // QFile::link takes the target first and the name of the new link second.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    for (const char* name : {"file", "folder", "dangling"})
        EXPECT_TRUE(kalnor::FileExists(dir.filePath(QString::fromUtf8(name)))) << name;
    EXPECT_FALSE(kalnor::FileExists(dir.filePath("nowhere")));
    EXPECT_FALSE(kalnor::FileExists(QString()));
}

TEST_F(SettingsFileTest, ByteOrderMarkAtTheStartIsSkipped) {
    // The hex escape ends before the T only because T is no hex digit. A key starting with a
    // letter from A to F would be taken into the escape and need a split literal.
    EXPECT_EQ(readFrom("\xEF\xBB\xBFTop       =100\r\nLeft      =200\r\n"), designWith([](auto& s) {
                  s.Top = 100;
                  s.Left = 200;
              }));
    // Only at the very start: elsewhere the line does not begin with its key.
    EXPECT_EQ(readFrom("Top       =100\r\n\xEF\xBB\xBFLeft      =200\r\n"),
              designWith([](auto& s) { s.Top = 100; }));
}

// The same seven lines as Notepad saves them: UTF-8 with or without its mark, or "Unicode"
// (UTF-16, either byte order, with its mark). A last odd byte of UTF-16 is no character.
TEST_F(SettingsFileTest, UnicodeAsNotepadSavesItIsReadLikeUtf8) {
    const QString text = QStringLiteral("Top       =100\r\nLeft      =200\r\nmnu21     =True\r\n"
                                        "mnu22     =False\r\nmnu23     =True\r\n"
                                        "mnu24     =False\r\n; 設定\r\nmnu25     =True");
    const auto utf16 = [&text](QSysInfo::Endian order) {
        QByteArray bytes;
        for (const QChar c : QStringLiteral("\uFEFF") + text) {
            const auto hi = static_cast<char>(c.unicode() >> 8);
            const auto lo = static_cast<char>(c.unicode() & 0xFF);
            bytes.append(order == QSysInfo::LittleEndian ? lo : hi);
            bytes.append(order == QSysInfo::LittleEndian ? hi : lo);
        }
        return bytes;
    };
    const IniSettings all = designWith([](auto& s) {
        s.Top = 100;
        s.Left = 200;
        s.mnu21 = s.mnu23 = s.mnu25 = true;
    });
    const ReadCase cases[] = {
        {"UTF-8", text.toUtf8(), all},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8(), all},
        {"UTF-16 LE with its mark", utf16(QSysInfo::LittleEndian), all},
        {"UTF-16 BE with its mark", utf16(QSysInfo::BigEndian), all},
        {"UTF-16 LE with an odd byte at the end", utf16(QSysInfo::LittleEndian) + "\n", all},
        {"UTF-16 BE cut inside its last character", utf16(QSysInfo::BigEndian).chopped(1),
         designWith([](auto& s) {
             s.Top = 100;
             s.Left = 200;
             s.mnu21 = s.mnu23 = true;
         })},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readFrom(c.bytes), c.expected);
    }
    // Written back, it is the seven ASCII lines with CRLF whatever was read.
    putFile(utf16(QSysInfo::LittleEndian));
    IniSettings read = designState();
    ASSERT_TRUE(kalnor::ReadSettingsFile(path(), read));
    ASSERT_TRUE(kalnor::WriteSettingsFile(path(), read));
    EXPECT_EQ(fileBytes(), QByteArray("Top       =100\r\nLeft      =200\r\nmnu21     =True\r\n"
                                      "mnu22     =False\r\nmnu23     =True\r\nmnu24     =False\r\n"
                                      "mnu25     =True\r\n"));
}

TEST_F(SettingsFileTest, OnlyARegularFileIsRead) {
    // A pipe would block the start for ever, a device would never end.
    ASSERT_EQ(mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    // Shared by both reads, so the comparison at the end covers the pipe and the device.
    IniSettings s = designState();
    EXPECT_FALSE(kalnor::ReadSettingsFile(path(), s));
    // The pipe has to go first, because a link can't be made under a name that is taken.
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QFile::link("/dev/zero", path()));
    EXPECT_FALSE(kalnor::ReadSettingsFile(path(), s));
    EXPECT_EQ(s, designState());
}

// What is read is what was opened: a name swapped between a regular file and a link to an
// endless device, round after round, never hangs a read. Run in a child that an alarm ends, so
// that a hang fails the test instead of stopping it.
TEST_F(SettingsFileTest, AFileSwappedForADeviceWhileItIsReadNeverHangs) {
    // The option in this file is how the reading child knows that it got the real file.
    putFile("mnu21     =True\r\n", dir.filePath("real"));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero")));
    // Output still in the buffers would be copied into both children by the forks and might be
    // printed more than once.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        // This block is never left: the child swaps the name until the parent kills it.
        const QByteArray ini = QFile::encodeName(path());
        const QByteArray real = QFile::encodeName(dir.filePath("real"));
        const QByteArray zero = QFile::encodeName(dir.filePath("zero"));
        const QByteArray spareReal = real + ".spare", spareZero = zero + ".spare";
        for (;;) {
            // Each a hard link of its own, renamed over the name: there is always a kalnor.ini.
            link(real.constData(), spareReal.constData());
            rename(spareReal.constData(), ini.constData());
            symlink("/dev/zero", spareZero.constData());
            rename(spareZero.constData(), ini.constData());
        }
    }
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // The alarm's default action kills the child, so a read that hangs reaches the parent as
        // an end by signal, for which WIFEXITED is false.
        alarm(30);
        int read = 0;
        for (int i = 0; i < 20000; ++i) {
            IniSettings s;
            // Counts only reads that succeeded and found the option. A round that meets the device
            // returns false and adds nothing, which is no failure by itself.
            read += kalnor::ReadSettingsFile(path(), s) && s.mnu21;
        }
        // _Exit skips the exit handlers inherited from the test process. Code 3 means that no
        // round hung but none read the real file either, so the run would have proved nothing.
        std::_Exit(read > 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    // The swapper never ends by itself. It is killed only once the reader is done, so the name
    // keeps changing during all the reads, and then waited for so that no zombie stays.
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the reader hung or never read the file (status " << status << ")";
}

// The file is seven short lines: one far larger (a sparse 10 GB file, one just over the bound)
// is no settings file and is not read at all, quickly; one at the bound is read.
TEST_F(SettingsFileTest, AHugeFileIsNotRead) {
    const QByteArray lines = "Top       =1\r\nmnu21     =True\r\n";
    const struct {
        const char* what;
        // 64 bits are needed: 10 << 30 is 10,737,418,240 and does not fit a 32-bit int, so the
        // cases widen the number before shifting.
        qint64 size;
        bool read;
    } cases[] = {
        {"10 GB, sparse", qint64{10} << 30, false},
        {"just over 64 KiB", qint64{64} * 1024 + 1, false},
        {"64 KiB", qint64{64} * 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putFile(lines);
        // Growing the file adds zero bytes after the last CRLF, so both settings lines stay whole.
        // At 65,536 bytes they are read and the padding is passed over; at 65,537 the file is
        // refused, although its lines are the same.
        ASSERT_TRUE(QFile::resize(path(), c.size));
        IniSettings s = designState();
        EXPECT_EQ(kalnor::ReadSettingsFile(path(), s), c.read);
        EXPECT_EQ(s, c.read ? designWith([](auto& x) {
                      x.Top = 1;
                      x.mnu21 = true;
                  })
                            : designState());
        ASSERT_TRUE(QFile::remove(path()));
    }
}

// A replacement made as a new file would get its mode from the process's defaults, so 0640 shows
// that the old file's mode is carried over.
TEST_F(SettingsFileTest, ReplacedFileKeepsItsMode) {
    putFile("Top       =1\r\n");
    ASSERT_EQ(chmod(QFile::encodeName(path()).constData(), 0640), 0);
    ASSERT_TRUE(kalnor::WriteSettingsFile(path(), designState()));
    struct stat st = {};
    ASSERT_EQ(lstat(QFile::encodeName(path()).constData(), &st), 0);
    // The mask drops the file type and keeps the permission bits along with setuid, setgid and
    // sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(fileBytes().startsWith("Top       =3630\r\n"));
}

// --- Who may write where -----------------------------------------------------------------------

using kalnor::testing::kNobody;
using kalnor::testing::runAs;

// The user the checks run as, and another one, for entries that must not be this user's.
struct Users {
    uid_t me;
    // The same as me when the tests run as an ordinary user, since only cases without a second
    // owner are run then.
    uid_t other;
};

// A folder tree made by the test process. Entries made for Users::me belong to the user the
// checks run as; the tree can be entered by everyone.
class Tree {
public:
    // QTemporaryDir makes its folder for the owner alone. Without the wider mode the user switched
    // to later could not even enter the tree.
    explicit Tree(Users users) : u(users) {
        EXPECT_TRUE(root.isValid());
        EXPECT_EQ(chmod(enc(root.path()).constData(), 0755), 0);
        folder("bin");
        folder("data");
        folder("config");
        folder("config/kalnor");
    }
    ~Tree() {
        // Read-only folders back to normal, so that the tree can be removed.
        for (const QString& f : folders)
            chmod(enc(path(f)).constData(), 0755);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    QString path(const QString& name) const { return root.filePath(name); }
    // The umask cuts the mode given to mkdir, so chmod sets it again exactly. The name is
    // remembered so that the destructor can make the folder writable again.
    void folder(const QString& name, mode_t mode = 0755, bool mine = true) {
        ASSERT_EQ(mkdir(enc(path(name)).constData(), mode), 0) << name.toStdString();
        ASSERT_EQ(chmod(enc(path(name)).constData(), mode), 0);
        own(name, mine);
        folders.prepend(name);
    }
    // The mode is set after the bytes are written and the file is closed, because an ordinary user
    // could not open a 0444 file for writing.
    void file(const QString& name, const QByteArray& bytes = "mnu23     =True\r\n",
              mode_t mode = 0644, bool mine = true) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        ASSERT_EQ(chmod(enc(path(name)).constData(), mode), 0);
        own(name, mine);
    }
    // The target is stored as given and need not exist. A relative one is resolved from the folder
    // that holds the link, not from the tree's root.
    void link(const QString& name, const QString& target, bool mine = true) {
        ASSERT_EQ(symlink(enc(target).constData(), enc(path(name)).constData()), 0);
        own(name, mine);
    }
    // Call this after the folder's entries are in place: an ordinary user can't add any to a
    // folder with mode 0555.
    void chmodFolder(const QString& name, mode_t mode) {
        ASSERT_EQ(chmod(enc(path(name)).constData(), mode), 0);
    }
    QByteArray bytes(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // lstat describes the entry itself, so a link is reported as a link. Zero means there is no
    // such entry.
    mode_t mode(const QString& name) const {
        struct stat st = {};
        return lstat(enc(path(name)).constData(), &st) == 0 ? st.st_mode : 0;
    }

    const Users u;

private:
    static QByteArray enc(const QString& p) { return QFile::encodeName(p); }
    // Giving an entry away needs root, so nothing is done when the process already is the wanted
    // owner. lchown changes a link itself, where chown would change the file behind it. The uid
    // serves as the group id as well.
    void own(const QString& name, bool mine) {
        const uid_t uid = mine ? u.me : u.other;
        if (uid != geteuid()) {
            ASSERT_EQ(lchown(enc(path(name)).constData(), uid, uid), 0) << name.toStdString();
        }
    }
    // The tree is deleted when this member is destroyed, which comes after the destructor's body
    // has made the folders writable again.
    QTemporaryDir root{kalnor::testing::SharedTempPath() + QStringLiteral("/settings_test-XXXXXX")};
    QStringList folders;
};

// Runs the case for every kind of user the machine offers: as root (when the tests run as root,
// as on the build machine) with an ordinary user for "another user", and as an ordinary user
// (uid 65534) with root as the other. An ordinary user alone cannot make entries of another
// user's, so then the cases that need them are left out, and it says so.
template <typename Setup, typename Check>
void forEachUser(bool needsOther, const Setup& setup, Check check) {
    // Left empty when the case needs a second owner and the process is not root. The loop below
    // then does nothing and the test passes on the printed note alone.
    std::vector<Users> runs;
    if (geteuid() == 0)
        runs = {{0, kNobody}, {kNobody, 0}};
    else if (!needsOther)
        runs = {{geteuid(), geteuid()}};
    else
        std::printf("left out: making an entry of another user's needs root\n");
    for (const Users& u : runs) {
        SCOPED_TRACE(testing::Message() << "as uid " << u.me);
        // A new tree for each user, so one run's writes can't affect the next. setup runs with the
        // test process's own rights, which it needs to give entries away, and only check runs as
        // u.me.
        Tree t(u);
        setup(t);
        runAs(u.me, [&] { check(t); });
    }
}

struct PlaceCase {
    const char* what;
    bool needsOther;
    bool installed;
    std::function<void(Tree&)> setup;
    // True stands for the path beside the executable, false for the per-user one.
    bool readBeside, writeBeside;
};

TEST(SettingsPlace, ByWhoOwnsWhatNotByWhoRuns) {
    const QString kIni = QStringLiteral("bin/kalnor.ini");
    const QString kReal = QStringLiteral("data/real.ini");
    const std::vector<PlaceCase> cases = {
        {"portable, nothing yet", false, false, [](Tree&) {}, true, true},
        {"portable, its file", false, false, [&](Tree& t) { t.file(kIni); }, true, true},
        {"read-only folder", false, false, [](Tree& t) { t.chmodFolder("bin", 0555); }, true,
         false},
        {"read-only folder with the file", false, false,
         [&](Tree& t) {
             t.file(kIni);
             t.chmodFolder("bin", 0555);
         },
         true, false},
        {"read-only file", false, false, [&](Tree& t) { t.file(kIni, "x", 0444); }, true, false},
        {"a folder named kalnor.ini", false, false, [&](Tree& t) { t.folder(kIni); }, true, false},
        {"link to a file of ours", false, false,
         [&](Tree& t) {
             t.file(kReal);
             t.link(kIni, t.path(kReal));
         },
         true, true},
        {"relative link through a link", false, false,
         [&](Tree& t) {
             t.file(kReal);
             t.link("data/hop.ini", "real.ini");
             t.link(kIni, "../data/hop.ini");
         },
         true, true},
        {"dangling link", false, false, [&](Tree& t) { t.link(kIni, t.path("data/none")); }, true,
         false},
        {"link to a read-only file", false, false,
         [&](Tree& t) {
             t.file(kReal, "x", 0444);
             t.link(kIni, t.path(kReal));
         },
         true, false},
        {"link of another user's", true, false,
         [&](Tree& t) {
             t.file(kReal);
             t.link(kIni, t.path(kReal), false);
         },
         true, false},
        {"link to another user's file", true, false,
         [&](Tree& t) {
             t.file(kReal, "x", 0666, false);
             t.link(kIni, t.path(kReal));
         },
         true, false},
        {"another user's file", true, false, [&](Tree& t) { t.file(kIni, "x", 0666, false); }, true,
         false},
        {"another user's folder", true, false,
         [](Tree& t) {
             t.folder("bin/shared", 0777, false);
             t.chmodFolder("bin", 0555);
         },
         true, false},
        {"per-user file written before", false, false,
         [&](Tree& t) {
             t.chmodFolder("bin", 0555);
             t.file("config/kalnor/kalnor.ini");
         },
         false, false},
        {"per-user file beside a place that takes writes", false, false,
         [&](Tree& t) {
             t.file(kIni);
             t.file("config/kalnor/kalnor.ini");
         },
         true, true},
        {"per-user folder named kalnor.ini", false, false,
         [&](Tree& t) {
             t.chmodFolder("bin", 0555);
             t.folder("config/kalnor/kalnor.ini");
         },
         true, false},
        // Installed: never beside the executable, writable or not.
        {"installed", false, true, [&](Tree& t) { t.file(kIni); }, false, false},
        {"installed, nothing yet", false, true, [](Tree&) {}, false, false},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        forEachUser(c.needsOther, c.setup, [&](Tree& t) {
            const QString beside = t.path(kIni), perUser = t.path("config/kalnor/kalnor.ini");
            const kalnor::SettingsPlace place(t.path("bin"), t.path("config/kalnor"), c.installed);
            EXPECT_EQ(place.read().toStdString(), (c.readBeside ? beside : perUser).toStdString());
            EXPECT_EQ(place.write().toStdString(),
                      (c.writeBeside ? beside : perUser).toStdString());
            EXPECT_EQ(kalnor::CanWriteInPlace(beside), c.writeBeside || c.installed);
            // A trial write leaves nothing behind.
            EXPECT_EQ(QDir(t.path("bin"))
                          .entryList({QStringLiteral("kalnor.ini.*")}, QDir::Files | QDir::Hidden),
                      QStringList());
        });
    }
}

TEST(SettingsPlace, WriteGoesThroughOnlyOurOwnLinks) {
    const QByteArray kOld = "mnu21     =True\r\n";
    // Ours all the way: the file the link leads to is replaced, the link stays a link.
    forEachUser(
        false,
        [&](Tree& t) {
            t.file("data/real.ini", kOld, 0600);
            t.link("bin/kalnor.ini", t.path("data/real.ini"));
        },
        [&](Tree& t) {
            ASSERT_TRUE(kalnor::WriteSettingsFile(t.path("bin/kalnor.ini"), IniSettings{}));
            // A default IniSettings has Top at zero, so the first line tells the new content from
            // the old, which had no Top line.
            EXPECT_TRUE(t.bytes("data/real.ini").startsWith("Top       =0\r\n"));
            EXPECT_TRUE(S_ISLNK(t.mode("bin/kalnor.ini")));
            // The mode of the link's target is kept, as it is for a plain file.
            EXPECT_EQ(t.mode("data/real.ini") & 07777, 0600u);
        });
    // A link another user planted in a shared folder leads to a file of ours: left alone.
    forEachUser(
        true,
        [&](Tree& t) {
            t.file("data/victim", kOld);
            // With 01777 anyone may add entries, as in /tmp, but only an entry's owner, the
            // folder's owner or root may remove or rename it.
            t.chmodFolder("bin", 01777);
            t.link("bin/kalnor.ini", t.path("data/victim"), false);
        },
        [&](Tree& t) {
            EXPECT_FALSE(kalnor::WriteSettingsFile(t.path("bin/kalnor.ini"), IniSettings{}));
            EXPECT_EQ(t.bytes("data/victim"), kOld);
            // The link was neither followed nor replaced by a plain file.
            EXPECT_TRUE(S_ISLNK(t.mode("bin/kalnor.ini")));
        });
}

// This must hold for uid 0 too, whom the kernel would not stop, and bin is writable, so a new file
// could be renamed over the old one. The refusal therefore has to come from the writer looking at
// the file's mode.
TEST(SettingsPlace, ReadOnlyFileStaysAsItIs) {
    const QByteArray kOld = "mnu21     =True\r\n";
    forEachUser(
        false, [&](Tree& t) { t.file("bin/kalnor.ini", kOld, 0444); },
        [&](Tree& t) {
            EXPECT_FALSE(kalnor::WriteSettingsFile(t.path("bin/kalnor.ini"), IniSettings{}));
            EXPECT_EQ(t.bytes("bin/kalnor.ini"), kOld);
            EXPECT_EQ(t.mode("bin/kalnor.ini") & 07777, 0444u);
        });
}

// The place is decided at start and kept; a file made read-only since sends the saves to the
// user's own file, as a start would have.
TEST(SettingsPlace, AFileMadeReadOnlySinceTheStartSendsTheSavesToTheUsersOwn) {
    forEachUser(
        false, [&](Tree& t) { t.file("bin/kalnor.ini", "mnu21     =True\r\n", 0644); },
        [&](Tree& t) {
            kalnor::SettingsPlace place(t.path("bin"), t.path("config/kalnor"), false);
            const QString beside = t.path("bin/kalnor.ini");
            const QString perUser = t.path("config/kalnor/kalnor.ini");
            ASSERT_EQ(place.write(), beside);
            IniSettings s;
            s.mnu22 = true;
            ASSERT_TRUE(place.Save(s, true));
            ASSERT_EQ(chmod(QFile::encodeName(beside).constData(), 0444), 0);
            s.mnu23 = true;
            ASSERT_TRUE(place.Save(s, true));
            EXPECT_EQ(place.write(), perUser);
            EXPECT_EQ(place.read(), beside);
            EXPECT_TRUE(t.bytes("config/kalnor/kalnor.ini").contains("mnu23     =True"));
            EXPECT_FALSE(t.bytes("bin/kalnor.ini").contains("mnu23     =True"));
        });
}

// A folder on a file system of its own that takes no more entries, or no more bytes, although its
// modes and the check let this user write: as a write-protected stick or a read-only share whose
// access rights allow writing, or a full disk, meets a write. Mounted in a mount table of the
// test's own.
class FullFolder {
public:
    enum class Full { Entries, Bytes };
    FullFolder(const QString& path, Full full) : path_(QFile::encodeName(path)) {
        EXPECT_EQ(mount("kalnor-test", path_.constData(), "tmpfs", 0,
                        full == Full::Entries ? "nr_inodes=16,mode=0755" : "size=4k,mode=0755"),
                  0)
            << std::strerror(errno);
    }
    ~FullFolder() { umount2(path_.constData(), MNT_DETACH); }
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    // Takes what is left: the entries, or the bytes.
    void fill(Full full) const {
        for (int i = 0;; ++i) {
            const QByteArray name = path_ + "/fill" + QByteArray::number(i);
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) {
                ASSERT_EQ(errno, ENOSPC);
                return;
            }
            const char page[4096] = {};
            while (full == Full::Bytes && ::write(fd, page, sizeof page) > 0) {
            }
            ::close(fd);
            if (full == Full::Bytes)
                return;
        }
    }

private:
    QByteArray path_;
};

// A start-up decides by what the check sees; a write that fails all the same sends the saves to
// the user's own file, as a refusal does; with that one failing too, both are named.
TEST(SettingsPlace, AWriteThatFailsWhereTheCheckAllowsItGoesToTheUsersOwn) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    if (unshare(CLONE_NEWNS) != 0)
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "the mounts cannot be made private (\"/\" is no mount point here, as in a "
                        "chroot?): "
                     << std::strerror(errno);
    using Full = FullFolder::Full;
    struct Row {
        const char* what;
        Full full;
        bool userFolderToo; // the user's folder on the same full file system
    };
    const Row rows[] = {
        {"no entry can be made beside it", Full::Entries, false},
        {"no byte can be written beside it", Full::Bytes, false},
        {"the user's folder cannot be written either", Full::Entries, true},
    };
    const QByteArray kOld = "mnu21     =True\r\n";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString bin = dir.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        const FullFolder stick(bin, r.full);
        const QString own = bin + QStringLiteral("/kalnor.ini");
        if (r.full == Full::Bytes) {
            QFile f(own);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(kOld), kOld.size());
        }
        stick.fill(r.full);
        const QString userFolder = r.userFolderToo ? bin + QStringLiteral("/config")
                                                   : dir.filePath(QStringLiteral("config"));
        const QString perUser = userFolder + QStringLiteral("/kalnor.ini");
        ASSERT_TRUE(kalnor::CanWriteInPlace(own));
        kalnor::SettingsPlace place(bin, userFolder, false);
        ASSERT_EQ(place.write(), own);
        IniSettings s;
        s.mnu23 = true;
        if (r.userFolderToo) {
            EXPECT_FALSE(place.Save(s, true));
            EXPECT_EQ(place.unwritten(), QStringList({own, perUser}));
            continue;
        }
        EXPECT_TRUE(place.Save(s, true));
        EXPECT_TRUE(place.unwritten().isEmpty());
        EXPECT_EQ(place.write(), perUser);
        QFile saved(perUser);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains("mnu23     =True"));
        QFile old(own);
        EXPECT_EQ(old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray(),
                  r.full == Full::Bytes ? kOld : QByteArray());
        // A later start reads and writes the user's own file: a trial write finds the own place
        // still taking none.
        const kalnor::SettingsPlace later(bin, userFolder, false);
        EXPECT_EQ(later.read(), perUser);
        EXPECT_EQ(later.write(), perUser);
        // No temporary of the failed writes is left on the stick.
        EXPECT_EQ(QDir(bin).entryList({QStringLiteral("kalnor.ini.*")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

TEST(SettingsPlace, TheUsersFolderIsTheAbsoluteXdgConfigHomeElseTheHomeConfigFolder) {
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QString home = QDir::cleanPath(QDir::homePath() + QStringLiteral("/.config/kalnor"));
    const std::pair<const char*, QString> rows[] = {
        {"/tmp/conf", QStringLiteral("/tmp/conf/kalnor")},
        {"/tmp/conf/", QStringLiteral("/tmp/conf/kalnor")},
        {"", home},
        {"conf", home}, // relative to whatever folder the program starts in
        {"./conf", home},
        {"../conf", home},
        {"~/conf", home}, // no shell expands it
    };
    for (const auto& [value, expected] : rows) {
        SCOPED_TRACE(value);
        qputenv("XDG_CONFIG_HOME", value);
        EXPECT_EQ(kalnor::platform::UserSettingsFolder(), expected);
    }
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(kalnor::platform::UserSettingsFolder(), home);
    if (had)
        qputenv("XDG_CONFIG_HOME", old);
}

TEST(SettingsPlace, InstalledMeansInABinFolderOfThePrefixOrBesideTheInstalledHelpPage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.filePath("usr/bin"), build = dir.filePath("build/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(build));
    ASSERT_TRUE(QFile::link(bin, dir.filePath("bin"))); // a merged /usr, reached through /bin
    // usr/local/bin is listed but never created, so a listed folder that does not exist must not
    // upset the comparison.
    const QStringList prefixes = {dir.filePath("usr/local/bin"), bin};
    EXPECT_TRUE(kalnor::IsInstalledCopy(bin, prefixes));
    EXPECT_TRUE(kalnor::IsInstalledCopy(bin + "/", prefixes));
    EXPECT_TRUE(kalnor::IsInstalledCopy(dir.filePath("bin"), prefixes));
    EXPECT_FALSE(kalnor::IsInstalledCopy(build, prefixes));
    // The parent of a listed folder does not count, only the folder itself.
    EXPECT_FALSE(kalnor::IsInstalledCopy(dir.filePath("usr"), prefixes));

    // Any prefix with the help page where the install rules put it.
    const QString opt = dir.filePath("opt/kalnor");
    ASSERT_TRUE(QDir().mkpath(opt + "/bin"));
    // The same folder is asked about again once the page is there, so the change of answer comes
    // from the help page and not from the path.
    EXPECT_FALSE(kalnor::IsInstalledCopy(opt + "/bin", prefixes));
    ASSERT_TRUE(QDir().mkpath(opt + "/share/kalnor"));
    // The page stays empty: its presence is enough.
    QFile page(opt + "/share/kalnor/kalnor.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    EXPECT_TRUE(kalnor::IsInstalledCopy(opt + "/bin", prefixes));

    // The compiled-in folders are those of the install rules and of the package.
    EXPECT_TRUE(kalnor::IsInstalledCopy(QStringLiteral("/usr/bin")));
    EXPECT_FALSE(kalnor::IsInstalledCopy(build));
}

// A leftover is the settings file's name, a dot and exactly six letters or digits. Five or seven
// characters, a hyphen, the short "bak" and another file's name all miss that pattern and stay.
// Dir123 fits it but is a folder, so it stays as well.
TEST(SettingsPlace, LeftoverTemporariesOfOursGo) {
    forEachUser(
        true,
        [](Tree& t) {
            for (const char* name : {"kalnor.ini.a1B2c3", "kalnor.ini.ZZZZZZ"})
                t.file(QStringLiteral("bin/") + QString::fromUtf8(name), "partial");
            // The name fits the pattern, and the kernel would allow removing it in both runs,
            // since this user is root or owns the folder. It stays because its owner is looked at.
            t.file("bin/kalnor.ini.Other1", "x", 0644, false); // another user's
            for (const char* name : {"kalnor.ini.a1B2c", "kalnor.ini.a1B2c3d", "kalnor.ini.a1-2c3",
                                     "kalnor.ini.bak", "other.ini.a1B2c3"})
                t.file(QStringLiteral("bin/") + QString::fromUtf8(name), "keep");
            t.folder("bin/kalnor.ini.Dir123");
            t.file("bin/kalnor.ini");
            // Beside the file a link of ours leads to.
            t.file("data/real.ini");
            t.file("data/real.ini.q9W8e7", "partial");
            t.link("bin/linked.ini", t.path("data/real.ini"));
            // For a link both places are cleaned: this one beside the link, and the one beside the
            // file it leads to.
            t.file("bin/linked.ini.r5T4y3", "partial");
        },
        [](Tree& t) {
            kalnor::RemoveLeftoverTemporaries(t.path("bin/kalnor.ini"));
            kalnor::RemoveLeftoverTemporaries(t.path("bin/linked.ini"));
            // Sorting by name puts capitals before small letters, so Dir123 and Other1 come ahead
            // of the a1 names in the expected list.
            EXPECT_EQ(
                QDir(t.path("bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                (QStringList{"kalnor.ini", "kalnor.ini.Dir123", "kalnor.ini.Other1",
                             "kalnor.ini.a1-2c3", "kalnor.ini.a1B2c", "kalnor.ini.a1B2c3d",
                             "kalnor.ini.bak", "linked.ini", "other.ini.a1B2c3"}));
            EXPECT_EQ(QDir(t.path("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                      QStringList{"real.ini"});
        });
}

// The settings folder P/D in a folder P anyone may write: another user swaps D for a link of
// theirs to a folder of ours (or the way to the file holds such a link). Nothing is written
// through it, not even after the target was checked; links of ours and of root's on the way are
// followed. As root with an ordinary user for the other, and as an ordinary user with yet
// another one.
TEST(SettingsPlace, NoLinkOfSomeoneElsesOnTheWayToTheFolderIsFollowed) {
    if (geteuid() != 0) {
        std::printf("left out: making an entry of another user's needs root\n");
        return;
    }
    const QByteArray kOld = "mnu21     =True\r\n";
    const struct {
        const char* what;
        std::function<void(Tree&)> setup;
        const char* write; // the path written to
        bool written;
    } cases[] = {
        {"the folder swapped for another user's link",
         [&](Tree& t) {
             t.folder("shared", 0777);
             t.link("shared/D", t.path("data"), false);
         },
         "shared/D/kalnor.ini", false},
        {"a link of ours to a file behind another user's folder link",
         [&](Tree& t) {
             t.file("data/real.ini", kOld);
             t.folder("shared", 0777);
             // The link to the file and the file itself are ours. The one link in the middle of
             // the way that is not ours is enough to refuse.
             t.link("shared/L", t.path("data"), false);
             t.link("bin/kalnor.ini", t.path("shared/L/real.ini"));
         },
         "bin/kalnor.ini", false},
        {"another user's link further up",
         [&](Tree& t) {
             // The last folder, data/sub, is a real one of ours, so looking only at that folder
             // would miss the link above it.
             t.folder("data/sub");
             t.folder("shared", 0777);
             t.link("shared/up", t.path("data"), false);
         },
         "shared/up/sub/kalnor.ini", false},
        {"our own folder link", [&](Tree& t) { t.link("bin/D", t.path("data")); },
         "bin/D/kalnor.ini", true},
    };
    // The second pair has another ordinary user where forEachUser has root, because root's links
    // are to be followed and root can't play the stranger here.
    for (const Users u : {Users{0, kNobody}, Users{kNobody, kNobody - 1}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", as uid " << u.me);
            Tree t(u);
            c.setup(t);
            runAs(u.me, [&] {
                const QString ini = t.path(QString::fromLatin1(c.write));
                EXPECT_EQ(kalnor::CanWriteInPlace(ini), c.written);
                EXPECT_EQ(kalnor::WriteSettingsFile(ini, IniSettings{}), c.written);
            });
            EXPECT_EQ(QFile::exists(t.path("data/kalnor.ini")), c.written);
            // Only the case with the link to a file creates this one, and its old bytes must have
            // survived the refused write.
            if (QFile::exists(t.path("data/real.ini"))) {
                EXPECT_EQ(t.bytes("data/real.ini"), kOld);
            }
        }
        // Root's links are the system's own (a merged /usr): followed.
        SCOPED_TRACE(testing::Message() << "root's folder link, as uid " << u.me);
        Tree t(u);
        t.folder("shared", 0777);
        // Made directly because Tree::link would hand the link to one of the two users, and in the
        // second pair neither is root.
        ASSERT_EQ(symlink(QFile::encodeName(t.path("data")).constData(),
                          QFile::encodeName(t.path("shared/sys")).constData()),
                  0);
        runAs(u.me, [&] {
            EXPECT_TRUE(kalnor::WriteSettingsFile(t.path("shared/sys/kalnor.ini"), IniSettings{}));
        });
        EXPECT_TRUE(QFile::exists(t.path("data/kalnor.ini")));
    }
}

// The folder is checked as it is when written: a folder swapped for another user's link after
// the target was found leaves the write undone, and nothing lands in the link's target.
TEST(SettingsPlace, AFolderSwappedAfterTheCheckIsNotWrittenThrough) {
    if (geteuid() != 0) {
        std::printf("left out: making an entry of another user's needs root\n");
        return;
    }
    for (const Users u : {Users{0, kNobody}, Users{kNobody, kNobody - 1}}) {
        SCOPED_TRACE(testing::Message() << "as uid " << u.me);
        Tree t(u);
        t.folder("shared", 0777);
        t.folder("shared/D");
        const QString ini = t.path("shared/D/kalnor.ini");
        std::optional<QString> target;
        runAs(u.me, [&] {
            target = kalnor::platform::WritableTarget(ini);
            ASSERT_TRUE(target);
        });
        if (!target) // found in the child only when the check runs as another user
            target = ini;
        ASSERT_EQ(rename(QFile::encodeName(t.path("shared/D")).constData(),
                         QFile::encodeName(t.path("shared/gone")).constData()),
                  0);
        t.link("shared/D", t.path("data"), false);
        runAs(u.me, [&] { EXPECT_FALSE(kalnor::platform::ReplaceWhole(*target, "x")); });
        EXPECT_FALSE(QFile::exists(t.path("data/kalnor.ini")));
        EXPECT_EQ(QDir(t.path("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{});
    }
}

} // namespace
