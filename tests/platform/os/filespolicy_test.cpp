// The file service's policy on a fake backend, once for every system: which file a write may
// replace, the steps of the whole-or-nothing replacement and what it keeps of the old file (the
// POSIX mode, Windows' hidden and not-indexed attributes), the links followed on the way, the
// leftovers removed and the bounded read.
#include "fakefilesbackend.h"
#include "platform/os/files.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Each test plants files, folders and links in a fake backend, calls the file service's functions
// on it, then looks at three things: the result, the entries left in the folder and the log of
// steps the backend kept. The fixture gives each test its own backend, and most table tests build
// another for each row, so that a planted fault or owner can't reach the next row. The write is
// checked in parts: the normal steps, the looks carried over, the choice of target, the walk along
// the path, and failures. The trial write, the bounded read and the removal of leftovers follow,
// on the same backend.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// PrintTo has to stand in QString's own namespace, which a Qt build may have renamed: GoogleTest
// finds it by argument-dependent lookup, and a failed comparison then shows the text.
QT_END_NAMESPACE

namespace {

namespace files = kalnor::platform::files;
using kalnor::platform::WriteOutcome;
using kalnor::testing::FakeFilesBackend;
using Kind = files::Facts::Kind;

// Its folder is the one home() makes, so a test can write here without planting anything first.
const QString kIni = QStringLiteral("/home/me/kalnor.ini");
// 34 bytes, 17 in each line, so a disk with room for 12 runs out in the middle of the write.
const QByteArray kNew = "Top       =1500\r\nLeft      =3000\r\n"; // longer than a chunk

class FilePolicy : public ::testing::Test {
protected:
    // The system's /home with this user's folder in it.
    static void home(FakeFilesBackend& f) {
        // The second argument says whether the entry is this user's. /home is not, and passes on
        // the way only as the system's, so the walk has to accept both kinds of owner.
        f.folder(QStringLiteral("/home"), false).facts.system = true;
        f.folder(QStringLiteral("/home/me"));
    }
    void SetUp() override { home(fs); }
    FakeFilesBackend fs;
};

TEST_F(FilePolicy, AReplacementIsWrittenBesideSyncedAndRenamedOver) {
    fs.file(kIni);
    ASSERT_EQ(files::WriteWhole(fs, kIni, kNew, false), WriteOutcome::Written);
    EXPECT_EQ(fs.bytes(kIni), kNew);
    EXPECT_EQ(fs.namesIn(QStringLiteral("/home/me")), QStringList{"kalnor.ini"});
    // Stops the test here on a wrong count, since the next line reads the first step by its index.
    ASSERT_EQ(fs.steps.size(), 6) << fs.steps.join(u',').toStdString();
    // Drops the seven characters of "create " and keeps the random name, which the expected steps
    // below are built from.
    const QString temp = fs.steps[0].mid(7);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^kalnor\\.ini\\.[A-Za-z0-9]{6}$"))
                    .match(temp)
                    .hasMatch())
        << temp.toStdString();
    // The order is the point. The bytes are synced before the rename, so that after a crash the
    // name can't lead to a half-written file, and the folder is synced last, because the rename
    // itself is a change to the folder.
    EXPECT_EQ(fs.steps, (QStringList{"create " + temp, "write", "sync", "close",
                                     "rename " + temp + " kalnor.ini", "sync folder"}));

    // A new file the same way, in folders made on the way.
    fs.steps.clear();
    const QString fresh = QStringLiteral("/home/me/.config/kalnor/kalnor.ini");
    ASSERT_EQ(files::WriteWhole(fs, fresh, kNew, false), WriteOutcome::Written);
    EXPECT_EQ(fs.bytes(fresh), kNew);
    // Six again: making .config and kalnor on the way adds no step to the log.
    EXPECT_EQ(fs.steps.size(), 6);
}

TEST_F(FilePolicy, AReplacementLooksAsTheOldFileDid) {
    const struct {
        const char* what;
        files::Looks looks;
    } rows[] = {
        {"a mode of its own", {0640, false, false}},
        {"hidden (Windows)", {0, true, false}},
        {"not indexed (Windows)", {0, false, true}},
        {"hidden and not indexed", {0, true, true}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The rows share one backend, but each sets the looks as a whole, so nothing of the row
        // before stays.
        fs.file(kIni).facts.looks = r.looks;
        ASSERT_EQ(files::WriteWhole(fs, kIni, kNew, false), WriteOutcome::Written);
        // The replacement is a new file renamed over the old one, so it has the old looks only if
        // the write carried them across.
        EXPECT_EQ(fs.entries[kIni].facts.looks, r.looks);
        // The second way to replace must keep them too, here from a file that is itself a
        // replacement.
        ASSERT_TRUE(files::ReplaceWhole(fs, kIni, "again"));
        EXPECT_EQ(fs.entries[kIni].facts.looks, r.looks);
    }
    // A new file looks as new files do.
    fs.entries.erase(kIni);
    // With the entry erased there is no old file to take looks from, and those of the last row
    // must not come back.
    ASSERT_EQ(files::WriteWhole(fs, kIni, kNew, false), WriteOutcome::Written);
    EXPECT_EQ(fs.entries[kIni].facts.looks, (files::Looks{0666, false, false}));
}

struct TargetRow {
    const char* what;
    std::function<void(FakeFilesBackend&)> setup;
    const char* target; // what WritableTarget gives; nullptr: nothing, and the write is refused
};

TEST_F(FilePolicy, OnlyAFileThisUserMayReplaceIsWritten) {
    const QString data = QStringLiteral("/home/me/data");
    const TargetRow rows[] = {
        {"nothing yet", [](FakeFilesBackend&) {}, "/home/me/kalnor.ini"},
        {"a file of ours", [](FakeFilesBackend& f) { f.file(kIni); }, "/home/me/kalnor.ini"},
        {"read-only (its mode, or Windows' attribute)",
         [](FakeFilesBackend& f) { f.file(kIni).facts.readOnly = true; }, nullptr},
        {"its access rights refuse us",
         [](FakeFilesBackend& f) { f.file(kIni).facts.denied = true; }, nullptr},
        {"another user's", [](FakeFilesBackend& f) { f.file(kIni, "old", false); }, nullptr},
        {"a folder of that name", [](FakeFilesBackend& f) { f.folder(kIni); }, nullptr},
        {"a device", [](FakeFilesBackend& f) { f.file(kIni).facts.kind = Kind::Other; }, nullptr},
        {"a read-only folder",
         [](FakeFilesBackend& f) {
             // The file itself could be replaced; the folder alone causes the refusal, as the
             // temporary has to be created in it.
             f.file(kIni);
             f.entries[QStringLiteral("/home/me")].facts.readOnly = true;
         },
         nullptr},
        {"a folder whose access rights refuse us",
         [](FakeFilesBackend& f) { f.entries[QStringLiteral("/home/me")].facts.denied = true; },
         nullptr},
        {"another user's folder",
         [](FakeFilesBackend& f) { f.entries[QStringLiteral("/home/me")].facts.mine = false; },
         nullptr},
        {"a link of ours to a file of ours",
         [&](FakeFilesBackend& f) {
             f.folder(data);
             f.file(data + "/real.ini");
             f.link(kIni, data + "/real.ini");
         },
         "/home/me/data/real.ini"},
        {"relative links through a link",
         [&](FakeFilesBackend& f) {
             f.folder(data);
             f.file(data + "/real.ini");
             f.link(data + "/hop.ini", QStringLiteral("real.ini"));
             // Each relative link counts from the folder it lies in: from /home/me this one gives
             // /home/me/data/hop.ini, and from /home/me/data that one's "real.ini" gives
             // /home/me/data/real.ini.
             f.link(kIni, QStringLiteral("../me/data/hop.ini"));
         },
         "/home/me/data/real.ini"},
        {"a link that leads nowhere",
         [&](FakeFilesBackend& f) { f.link(kIni, data + "/none.ini"); }, nullptr},
        {"a link to a read-only file",
         [&](FakeFilesBackend& f) {
             f.folder(data);
             f.file(data + "/real.ini").facts.readOnly = true;
             f.link(kIni, data + "/real.ini");
         },
         nullptr},
        {"a link of another user's",
         [&](FakeFilesBackend& f) {
             f.folder(data);
             f.file(data + "/real.ini");
             // The false makes the link another user's. The file it leads to is ours, so the
             // link's owner alone decides.
             f.link(kIni, data + "/real.ini", false);
         },
         nullptr},
        {"a link of the system's (only folders' links may be)",
         [&](FakeFilesBackend& f) {
             f.folder(data);
             f.file(data + "/real.ini");
             // The same mark lets a folder's link through in the next test; for the file's own
             // name it doesn't.
             f.link(kIni, data + "/real.ini", false).facts.system = true;
         },
         nullptr},
        {"links in a ring", [](FakeFilesBackend& f) { f.link(kIni, kIni); }, nullptr},
    };
    for (const TargetRow& r : rows) {
        SCOPED_TRACE(r.what);
        FakeFilesBackend f;
        home(f);
        r.setup(f);
        const auto before = f.entries;
        // Asked before the write, on the same entries, so that the answer and what the write then
        // does are held to agree.
        const std::optional<QString> target = files::WritableTarget(f, kIni);
        // Both sides become text, with a word for no target, so one comparison serves both kinds
        // of row and a failure prints the paths.
        EXPECT_EQ(target.value_or(QStringLiteral("(nothing)")),
                  r.target ? QString::fromLatin1(r.target) : QStringLiteral("(nothing)"));
        const WriteOutcome written = files::WriteWhole(f, kIni, kNew, false);
        if (r.target) {
            EXPECT_EQ(written, WriteOutcome::Written);
            // Read at the end of the links, not at kIni: the new bytes must land in the file the
            // link leads to.
            EXPECT_EQ(f.bytes(QString::fromLatin1(r.target)), kNew);
        } else {
            EXPECT_EQ(written, WriteOutcome::Refused);
            // A refusal has to come before the first step: not even a temporary may have been
            // created and removed again.
            EXPECT_TRUE(f.steps.isEmpty()) << f.steps.join(u',').toStdString();
            EXPECT_EQ(f.entries.size(), before.size());
        }
    }
}

// On the way to the folder: links of ours and of the system's (a merged /usr, a profile's
// junctions) are followed, another user's are not, nor more than the systems follow.
TEST_F(FilePolicy, LinksOnTheWayAreFollowedOnlyWhenTheSystemsOrOurs) {
    const QString data = QStringLiteral("/home/me/data");
    // D -> L0 -> L1 ... -> data, so many links in all.
    const auto chain = [&](FakeFilesBackend& f, int links) {
        f.link(QStringLiteral("/home/me/D"), QStringLiteral("L0"));
        // The loop makes links - 2 of them, and D and the last one complete the number. For 40: D,
        // then L0 to L37 each leading to the next, then L38 leading to data.
        for (int i = 0; i < links - 2; ++i)
            f.link(QStringLiteral("/home/me/L%1").arg(i), QStringLiteral("L%1").arg(i + 1));
        f.link(QStringLiteral("/home/me/L%1").arg(links - 2), data);
    };
    const struct {
        const char* what;
        std::function<void(FakeFilesBackend&)> setup;
        bool written;
    } rows[] = {
        {"our link", [&](FakeFilesBackend& f) { f.link(QStringLiteral("/home/me/D"), data); },
         true},
        {"the system's link",
         [&](FakeFilesBackend& f) {
             f.link(QStringLiteral("/home/me/D"), data, false).facts.system = true;
         },
         true},
        {"another user's link",
         [&](FakeFilesBackend& f) { f.link(QStringLiteral("/home/me/D"), data, false); }, false},
        {"a relative link with ..",
         [](FakeFilesBackend& f) {
             f.link(QStringLiteral("/home/me/D"), QStringLiteral("../me/data"));
         },
         true},
        {"41 links in a row", [&](FakeFilesBackend& f) { chain(f, 41); }, false},
        {"40 links in a row", [&](FakeFilesBackend& f) { chain(f, 40); }, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        FakeFilesBackend f;
        home(f);
        // Planted before the row's setup, so that the links have a real folder to lead to and a
        // refusal is due to the links alone.
        f.folder(data);
        r.setup(f);
        const QString ini = QStringLiteral("/home/me/D/kalnor.ini");
        EXPECT_EQ(files::WritableTarget(f, ini).has_value(), r.written);
        EXPECT_EQ(files::WriteWhole(f, ini, kNew, false),
                  r.written ? WriteOutcome::Written : WriteOutcome::Refused);
        // Looks in the real folder, past the link: the file is there after a write and absent
        // after a refusal.
        EXPECT_EQ(f.has(data + "/kalnor.ini"), r.written);
        // Making folders keeps the same rule about links. It comes last, so it can't affect the
        // checks on the write.
        EXPECT_EQ(files::MakeFolders(f, QStringLiteral("/home/me/D/sub")), r.written);
    }
}

// Each save walks the path once: every folder on the way entered once, none twice.
TEST_F(FilePolicy, AWriteWalksThePathOnce) {
    fs.folder(QStringLiteral("/home/me/.config"));
    fs.folder(QStringLiteral("/home/me/.config/kalnor"));
    const QString ini = QStringLiteral("/home/me/.config/kalnor/kalnor.ini");
    fs.file(ini);
    // Asks for the leftovers to be removed as well, so that this work is included in the count
    // below.
    ASSERT_EQ(files::WriteWhole(fs, ini, kNew, true), WriteOutcome::Written);
    // The four are home, me, .config and kalnor. A second walk, say for the sync of the folder or
    // the leftovers, would raise the number.
    EXPECT_EQ(fs.walkedNames, 4);
}

TEST_F(FilePolicy, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const struct {
        const char* what;
        std::function<void(FakeFilesBackend&)> fail;
    } rows[] = {
        {"the disk full halfway", [](FakeFilesBackend& f) { f.diskRoom = 12; }},
        {"the sync fails", [](FakeFilesBackend& f) { f.syncFails = true; }},
        {"the rename fails", [](FakeFilesBackend& f) { f.renameFails = true; }},
        {"every temporary name taken", [](FakeFilesBackend& f) { f.namesTaken = 1000; }},
    };
    // Each fault is set after the old file is planted, and stays for both ways of replacing it.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        FakeFilesBackend f;
        home(f);
        f.file(kIni, "old");
        r.fail(f);
        EXPECT_EQ(files::WriteWhole(f, kIni, kNew, false), WriteOutcome::Failed);
        EXPECT_FALSE(files::ReplaceWhole(f, kIni, kNew));
        EXPECT_EQ(f.bytes(kIni), "old");
        // The whole listing is compared, so a partial temporary left under whatever name fails the
        // row.
        EXPECT_EQ(f.namesIn(QStringLiteral("/home/me")), QStringList{"kalnor.ini"});
    }
    // A name taken a few times is only tried again.
    fs.file(kIni, "old");
    // Five taken names must not end the write, while the 1000 above must: the tries go on past
    // five but are bounded.
    fs.namesTaken = 5;
    EXPECT_EQ(files::WriteWhole(fs, kIni, kNew, false), WriteOutcome::Written);
}

// A trial write: the replacement written and synced beside the file, then removed; the file and
// the folder as they were, whatever the outcome.
TEST_F(FilePolicy, ATrialWriteSaysWhetherAReplacementWouldBeWrittenAndLeavesNothing) {
    const struct {
        const char* what;
        std::function<void(FakeFilesBackend&)> setup;
        // What the trial should answer. False covers a refused target as well as a write that
        // fails.
        bool writes;
        QStringList names; // in the folder afterwards
    } rows[] = {
        {"a file of ours", [](FakeFilesBackend& f) { f.file(kIni, "old"); }, true, {"kalnor.ini"}},
        {"nothing there yet", [](FakeFilesBackend&) {}, true, {}},
        {"the disk full halfway",
         [](FakeFilesBackend& f) {
             f.file(kIni, "old");
             f.diskRoom = 12;
         },
         false,
         {"kalnor.ini"}},
        {"no name can be made",
         [](FakeFilesBackend& f) {
             f.file(kIni, "old");
             f.namesTaken = 1000;
         },
         false,
         {"kalnor.ini"}},
        {"a read-only file",
         [](FakeFilesBackend& f) { f.file(kIni, "old").facts.readOnly = true; },
         false,
         {"kalnor.ini"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        FakeFilesBackend f;
        home(f);
        r.setup(f);
        // Noted before the call, since the row with nothing there has no old bytes to compare.
        const bool had = f.has(kIni);
        EXPECT_EQ(files::TryWriteBeside(f, kIni, kNew), r.writes);
        EXPECT_EQ(f.namesIn(QStringLiteral("/home/me")), r.names);
        if (had) {
            EXPECT_EQ(f.bytes(kIni), "old");
        }
        if (r.writes) {
            ASSERT_EQ(f.steps.size(), 5) << f.steps.join(u',').toStdString();
            // No rename and no folder sync: the temporary is removed where the real write would
            // put it in place. The first step is left out because its name is random; the last
            // must name that same temporary.
            EXPECT_EQ(f.steps.mid(1),
                      (QStringList{"write", "sync", "close", "remove " + f.steps[0].mid(7)}));
        }
    }
}

TEST_F(FilePolicy, OnlyASmallRegularFileIsReadWhole) {
    const QString path = QStringLiteral("/home/me/small.ini");
    fs.file(path, "Top       =1\r\n"); // 14 bytes, read 5 at a time
    EXPECT_EQ(files::ReadSmallFile(fs, path, 64), QByteArray("Top       =1\r\n"));
    // The limit is inclusive: 14 bytes pass a limit of 14 and fail one of 13.
    EXPECT_EQ(files::ReadSmallFile(fs, path, 14), QByteArray("Top       =1\r\n"));
    EXPECT_FALSE(files::ReadSmallFile(fs, path, 13).has_value());
    // Grown since it told its size: what was read is no longer the file.
    fs.entries[path].grownBy = 4;
    EXPECT_FALSE(files::ReadSmallFile(fs, path, 12).has_value());
    // Growth alone is no refusal: the bytes read are held to the limit, and 14 of them pass at 14
    // though not at 12 above.
    EXPECT_TRUE(files::ReadSmallFile(fs, path, 14).has_value());
    fs.entries[path].facts.kind = Kind::Other; // a pipe, a device
    EXPECT_FALSE(files::ReadSmallFile(fs, path, 64).has_value());
    // A folder and a missing path give no value, rather than an empty file's bytes.
    EXPECT_FALSE(files::ReadSmallFile(fs, QStringLiteral("/home/me"), 64).has_value());
    EXPECT_FALSE(files::ReadSmallFile(fs, QStringLiteral("/home/me/none"), 64).has_value());
}

TEST_F(FilePolicy, OnlyOurOwnTemporariesOfTheFileGo) {
    const QStringList ours = {"kalnor.ini.a1B2c3", "kalnor.ini.ZZZZZZ"};
    // The first five fail by name: a suffix of five characters, one of seven, one with a hyphen,
    // one of three, and another file's name. The last four have a proper suffix of six and are
    // kept for what they are, which plant() sets.
    const QStringList kept = {"kalnor.ini.a1B2c",  "kalnor.ini.a1B2c3d", "kalnor.ini.a1-2c3",
                              "kalnor.ini.bak",    "other.ini.a1B2c3",   "kalnor.ini.Other1",
                              "kalnor.ini.ReadOn", "kalnor.ini.Dir123",  "kalnor.ini.Pipe12"};
    const auto plant = [&](FakeFilesBackend& f) {
        f.file(kIni);
        // Everything starts as a plain file of ours; the lines after it turn four of them into
        // another user's, a read-only one, a folder and a thing that is no regular file.
        for (const QString& name : ours + kept)
            f.file("/home/me/" + name, "partial");
        f.entries[QStringLiteral("/home/me/kalnor.ini.Other1")].facts.mine = false;
        f.entries[QStringLiteral("/home/me/kalnor.ini.ReadOn")].facts.readOnly = true;
        f.folder(QStringLiteral("/home/me/kalnor.ini.Dir123"));
        f.entries[QStringLiteral("/home/me/kalnor.ini.Pipe12")].facts.kind = Kind::Other;
    };
    QStringList left = kept;
    left << QStringLiteral("kalnor.ini");
    // The listing is compared in order, and the names above are not in order.
    left.sort();

    plant(fs);
    files::RemoveOwnTemporariesOf(fs, kIni);
    EXPECT_EQ(fs.namesIn(QStringLiteral("/home/me")), left);

    // With the write that asks for it, and only then.
    FakeFilesBackend f;
    home(f);
    plant(f);
    ASSERT_EQ(files::WriteWhole(f, kIni, kNew, false), WriteOutcome::Written);
    // Ten names stay in any case and the two leftovers are still there, so twelve; a temporary of
    // this write's own would make thirteen.
    EXPECT_EQ(f.namesIn(QStringLiteral("/home/me")).size(), left.size() + ours.size());
    ASSERT_EQ(files::WriteWhole(f, kIni, kNew, true), WriteOutcome::Written);
    EXPECT_EQ(f.namesIn(QStringLiteral("/home/me")), left);

    // Where names ignore case, so does the match.
    EXPECT_FALSE(files::IsTemporaryOf(QStringLiteral("KALNOR.INI.a1B2c3"),
                                      QStringLiteral("kalnor.ini"), Qt::CaseSensitive));
    EXPECT_TRUE(files::IsTemporaryOf(QStringLiteral("KALNOR.INI.a1B2c3"),
                                     QStringLiteral("kalnor.ini"), Qt::CaseInsensitive));
    // Ignoring case doesn't widen the suffix: it has six characters here, but é is not one of A to
    // Z, a to z or 0 to 9.
    EXPECT_FALSE(files::IsTemporaryOf(QStringLiteral("kalnor.ini.a1B2cé"),
                                      QStringLiteral("kalnor.ini"), Qt::CaseInsensitive));
}

} // namespace
