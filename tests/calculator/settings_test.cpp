#include "calculator/settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace kalnor {
void PrintTo(const IniSettings& s, std::ostream* os) {
    *os << "{Top=" << s.Top << " Left=" << s.Left << " mnu21..25=" << s.mnu21 << s.mnu22 << s.mnu23
        << s.mnu24 << s.mnu25 << "}";
}
} // namespace kalnor

namespace {

using kalnor::IniSettings;

// The window's design position, which the file leaves alone unless it holds a usable number.
IniSettings designState() {
    IniSettings s;
    s.Left = 2535;
    s.Top = 3630;
    return s;
}

template <typename F> IniSettings designWith(F change) {
    IniSettings s = designState();
    change(s);
    return s;
}

class SettingsFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("kalnor.ini"); }

    void putFile(const QByteArray& bytes, const QString& p) const {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    void putFile(const QByteArray& bytes) const { putFile(bytes, path()); }

    QByteArray fileBytes() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    IniSettings readFrom(const QByteArray& bytes, IniSettings start = designState()) const {
        putFile(bytes);
        EXPECT_TRUE(kalnor::ReadSettingsFile(path(), start));
        return start;
    }

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

template <std::size_t N> QByteArray withNuls(const char (&bytes)[N]) {
    return QByteArray(bytes, N - 1);
}

struct ReadCase {
    const char* what;
    QByteArray bytes;
    IniSettings expected;
};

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
             s.Top = 42;
             s.Left = 7;
         })},
        {"decimal forms", "Top       =+.5\r\nLeft      =5.\r\n", designWith([](auto& s) {
             s.Top = 0.5;
             s.Left = 5;
         })},
        {"exponents", "Top       =1.5E+3\r\nLeft      =-25D1\r\n", designWith([](auto& s) {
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
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readFrom(c.bytes), c.expected);
    }
}

TEST_F(SettingsFileTest, NonNumericPositionLeavesPositionAlone) {
    for (const char* value : {"", "   ", "abc", "12abc", "1 2", "1e", "1e+", "-", ".", "1.2.3",
                              "&H10", "inf", "nan", "1e39", "-1e39", "1e400"}) {
        SCOPED_TRACE(value);
        const QByteArray bytes =
            QByteArray("Top       =") + value + "\r\nLeft      =" + value + "\r\n";
        EXPECT_EQ(readFrom(bytes), designState());
    }
}

TEST_F(SettingsFileTest, FileNeverUnchecksAnOption) {
    IniSettings allOn = designState();
    allOn.mnu21 = allOn.mnu22 = allOn.mnu23 = allOn.mnu24 = allOn.mnu25 = true;
    EXPECT_EQ(readFrom("mnu21     =False\r\nmnu22     =\r\nmnu23     =true\r\nmnu24 \r\n", allOn),
              allOn);
}

TEST_F(SettingsFileTest, OverlongLineIsIgnoredAndReadingGoesOn) {
    const QByteArray longOption = "mnu21 " + QByteArray(10000, ' ') + "True\r\n";
    const QByteArray fitting = "mnu23 " + QByteArray(3000, ' ') + "True\r\n";
    const QByteArray longAtEnd = "mnu24 " + QByteArray(10000, ' ') + "True";
    EXPECT_EQ(readFrom(longOption + "mnu22     =True\r\n" + fitting + longAtEnd),
              designWith([](auto& s) { s.mnu22 = s.mnu23 = true; }));
}

TEST_F(SettingsFileTest, NoReadableFileReturnsFalseAndChangesNothing) {
    IniSettings s = designState();
    EXPECT_FALSE(kalnor::ReadSettingsFile(path(), s));
    ASSERT_TRUE(QDir(dir.path()).mkdir("kalnor.ini"));
    EXPECT_FALSE(kalnor::ReadSettingsFile(path(), s));
    EXPECT_EQ(s, designState());
}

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

TEST_F(SettingsFileTest, WriterConvertsPositionsAtSinglePrecision) {
    IniSettings s;
    s.Top = 0.1;    // the nearest single is 0.100000001490116119...
    s.Left = 1e300; // beyond single precision: the largest single
    ASSERT_TRUE(kalnor::WriteSettingsFile(path(), s));
    EXPECT_TRUE(fileBytes().startsWith("Top       =0.100000001490116\r\n"
                                       "Left      =3.40282346638529E+38\r\n"));
}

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
        IniSettings read;
        ASSERT_TRUE(kalnor::ReadSettingsFile(path(), read));
        EXPECT_EQ(read, written);
    }
}

TEST_F(SettingsFileTest, WriterCreatesAMissingFolder) {
    const QString nested = dir.filePath("config/kalnor/kalnor.ini");
    ASSERT_TRUE(kalnor::WriteSettingsFile(nested, designState()));
    IniSettings read;
    ASSERT_TRUE(kalnor::ReadSettingsFile(nested, read));
    EXPECT_EQ(read, designState());
}

// Lets no file grow beyond a few bytes for as long as it lives: a full disk, also for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        applied = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool applied = false;

private:
    rlimit previous{};
    void (*previousHandler)(int) = SIG_DFL;
};

TEST_F(SettingsFileTest, FailedWriteLeavesThePreviousFileIntact) {
    const QByteArray old = "Top       =1\r\nLeft      =2\r\nmnu21     =True\r\n";
    putFile(old);
    IniSettings s = designState();
    s.mnu22 = true;
    bool limited = false, written = false;
    {
        // Nothing reports from inside: the test's own output may be a file under the limit too.
        FileSizeLimit full(16);
        limited = full.applied;
        written = limited && kalnor::WriteSettingsFile(path(), s);
    }
    ASSERT_TRUE(limited);
    EXPECT_FALSE(written);
    EXPECT_EQ(fileBytes(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"kalnor.ini"});
}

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

TEST_F(SettingsFileTest, FileExistsFindsAnyEntry) {
    putFile("", dir.filePath("file"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    for (const char* name : {"file", "folder", "dangling"})
        EXPECT_TRUE(kalnor::FileExists(dir.filePath(name))) << name;
    EXPECT_FALSE(kalnor::FileExists(dir.filePath("nowhere")));
    EXPECT_FALSE(kalnor::FileExists(QString()));
}

class SettingsPlaceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString exeDir, configDir;
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        exeDir = dir.filePath("bin");
        configDir = dir.filePath("config/kalnor");
        ASSERT_TRUE(QDir().mkpath(exeDir));
    }
    QString inExe() const { return exeDir + "/kalnor.ini"; }
    QString inConfig() const { return configDir + "/kalnor.ini"; }
};

TEST_F(SettingsPlaceTest, ExecutableFolderWhenFileIsThereOrFolderIsWritable) {
    EXPECT_EQ(kalnor::SettingsFilePath(exeDir, configDir, true), inExe());
    EXPECT_EQ(kalnor::SettingsFilePath(exeDir, configDir, false), inConfig());
    QFile f(inExe());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(kalnor::SettingsFilePath(exeDir, configDir, false), inExe());
    EXPECT_EQ(kalnor::SettingsFilePath(exeDir, configDir, true), inExe());
}

TEST_F(SettingsPlaceTest, WritabilityIsTheFolderItself) {
    EXPECT_EQ(kalnor::SettingsFilePath(exeDir, configDir), inExe());
    EXPECT_EQ(kalnor::SettingsFilePath(dir.filePath("missing"), configDir), inConfig());
}

TEST_F(SettingsPlaceTest, ReadOnlyExecutableFolderMeansConfigFolder) {
    if (geteuid() == 0)
        GTEST_SKIP() << "every folder is writable for root";
    ASSERT_TRUE(QFile::setPermissions(exeDir, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_EQ(kalnor::SettingsFilePath(exeDir, configDir), inConfig());
    QFile::setPermissions(exeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
