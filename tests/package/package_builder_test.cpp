// Building a package from the work folder: the source song and its lyrics copied in,
// the facts saved, the package written, and the player reading it back the same.
#include "package/package_builder.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "package/package_facts.h"
#include "package/package_reader.h"
#include "zip_files.h"

namespace quorvel::package {
namespace {

using testing::fileBytes;
using testing::putFile;
using testing::treeUnder;

// Each test has its own temporary root with a TMPK holding two tracks of 30000 and 20000 bytes.
// The progress test adds up these sizes, so changing them here changes its expected total.
class PackageBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    root_ = tmp_.path();
    tmpk_ = root_ + QStringLiteral("/TMPK");
    ASSERT_TRUE(putFile(tmpk_ + "/BackingTrack.MP3", QByteArray(30000, 'b')));
    ASSERT_TRUE(putFile(tmpk_ + "/vocaltrack.MP3", QByteArray(20000, 'v')));
  }
  QTemporaryDir tmp_;
  QString root_, tmpk_;
};

TEST_F(PackageBuildTest, TheSourceSongGoesInUnderItsFixedNameWithItsLyricsWhenItHasAny) {
  struct Row {
    const char* song;
    QByteArray syncro;  // the application folder's syncro.lrc; empty: none
    // Only what staging has to add; the older ZZZZ.MID that each row starts with is put into the
    // expected set separately.
    std::set<QString> added;
  };
  // midi, kar and mid all become ZZZZ.MID. The third row has lyrics, but its first line is empty,
  // so they are not taken; the last row's are ignored because the song is audio.
  for (const Row& row :
       {Row{"song.midi", "[00:01.00]Ciao, mondo\r\n", {"ZZZZ.MID", "LIRICA.LRC"}},
        Row{"song.kar", {}, {"ZZZZ.MID"}},
        Row{"song.mid", "\r\n[00:01.00]after an empty first line\r\n", {"ZZZZ.MID"}},
        Row{"song.mp3", "[00:01.00]not for audio songs\r\n", {"ZZZZ.MP3"}}}) {
    QTemporaryDir dir;
    const QString song = dir.path() + QLatin1Char('/') + QLatin1String(row.song);
    const QString syncro = dir.path() + QStringLiteral("/syncro.LRC");
    ASSERT_TRUE(putFile(song, "the song"));
    if (!row.syncro.isEmpty()) {
      ASSERT_TRUE(putFile(syncro, row.syncro));
    }
    const QString folder = dir.path() + QStringLiteral("/TMPK");
    // A MIDI row must overwrite this copy, while the MP3 row must leave it beside the new
    // ZZZZ.MP3.
    ASSERT_TRUE(putFile(folder + "/ZZZZ.MID", "an older copy"));
    QString error;
    ASSERT_TRUE(stageSourceSong(song, folder, syncro, &error)) << error.toStdString();
    std::set<QString> expected = row.added;
    // Inserting into a set changes nothing for the MIDI rows, which list the name already; the MP3
    // row ends up expecting both ZZZZ.MID and ZZZZ.MP3.
    expected.insert("ZZZZ.MID");
    EXPECT_EQ(treeUnder(folder), expected) << row.song;
    EXPECT_EQ(fileBytes(folder + (row.added.count("ZZZZ.MP3") ? "/ZZZZ.MP3" : "/ZZZZ.MID")),
              QByteArray("the song"))
        << row.song;
    if (row.added.count("LIRICA.LRC")) {
      EXPECT_EQ(fileBytes(folder + "/LIRICA.LRC"), row.syncro);
    }
  }
}

TEST(LrcFirstItem, IsTheFirstLineUpToAComma) {
  QTemporaryDir dir;
  struct Row {
    QByteArray bytes;
    QString item;
  };
  // The first line is cut at its first comma, so "Ciao, mondo" keeps only "Ciao". Leading blanks
  // are skipped, and quotes are removed but protect the comma inside them, so "a, b" stays whole
  // and the c after it is dropped. An empty first line gives an empty item even when text follows.
  for (const Row& row : {Row{"[00:01.00]Ciao, mondo\r\n[00:02.00]x\r\n", "[00:01.00]Ciao"},
                         Row{"  \"[00:01.00]a, b\",c\r\n", "[00:01.00]a, b"},
                         Row{"\r\nsecond line", ""}, Row{"", ""}}) {
    ASSERT_TRUE(putFile(dir.path() + "/syncro.lrc", row.bytes));
    EXPECT_EQ(lrcFirstItem(dir.path() + "/syncro.lrc"), row.item) << row.bytes.toStdString();
  }
  // A missing file reads like an empty one. QString's comparison treats null and empty as equal,
  // so this does not tell which of the two is returned.
  EXPECT_EQ(lrcFirstItem(dir.path() + "/missing.lrc"), QString());
}

// The builder's road: facts saved, source song copied, package written under the
// title's name; read back by the player with the same tracks, lyrics and facts, and
// listed by other ZIP tools with every member at the top level.
TEST_F(PackageBuildTest, ABuiltPackageReadsBackWithTheSameTracksFactsAndLyrics) {
  const QString song = root_ + QStringLiteral("/karaoke.kar");
  const QString syncro = root_ + QStringLiteral("/syncro.LRC");
  const QByteArray lrc = "[00:01.00]Ciao\r\n[00:02.50]mondo\r\n";
  ASSERT_TRUE(putFile(song, "MThd..."));
  ASSERT_TRUE(putFile(syncro, lrc));
  // A file in a subfolder, which must stay out of the package: the listings below expect only
  // top-level members.
  ASSERT_TRUE(putFile(tmpk_ + "/sub/not-at-the-top.txt", "x"));
  PackageFacts facts;
  facts.Title = "Canzone";
  facts.Performer = "Mario Rossi";
  facts.Authors = "Rossi, Bianchi";
  facts.Publisher = "EMI";
  facts.Key = "Do";
  QString error;
  // The facts and the song have to be in the folder before buildPackage, which packs what it finds
  // there.
  ASSERT_TRUE(writeFactsFile(tmpk_, facts, &error)) << error.toStdString();
  ASSERT_TRUE(stageSourceSong(song, tmpk_, syncro, &error)) << error.toStdString();

  const QString out = root_ + QStringLiteral("/Canzone.KPX");
  ASSERT_TRUE(putFile(out, "an older package of that name"));
  PackageBuild build;
  build.folder = tmpk_;
  build.output = out;
  // Starts at a value no percentage has, so the check for 100 also proves that the callback ran.
  int lastOverall = -1;
  build.progress = [&](const zip::Progress& p) { lastOverall = p.overallPercent(); };
  ASSERT_TRUE(buildPackage(build, &error)) << error.toStdString();
  EXPECT_EQ(lastOverall, 100);

  const QString player = root_ + QStringLiteral("/player/TMPK");
  ASSERT_TRUE(QDir().mkpath(player));
  const PackageTracks t = Decrypt(out, player);
  ASSERT_TRUE(t.extracted) << t.error.toStdString();
  EXPECT_EQ(t.names, (QStringList{"BackingTrack.MP3", "vocaltrack.MP3", "ZZZZ.MID"}));
  EXPECT_EQ(fileBytes(t.lrcPath), lrc);
  EXPECT_EQ(fileBytes(player + "/ZZZZ.MID"), QByteArray("MThd..."));
  // The facts are looked up from the package's path; here Canzone.KPX and Canzone.txt share their
  // base name.
  const std::optional<PackageFacts> back = readFacts(player, out);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->Title, facts.Title);
  EXPECT_EQ(back->Performer, facts.Performer);
  EXPECT_EQ(back->Authors, facts.Authors);
  EXPECT_EQ(back->Publisher, facts.Publisher);
  EXPECT_EQ(back->Key, facts.Key);
  EXPECT_EQ(fileBytes(player + "/Canzone.txt"), fileBytes(tmpk_ + "/Canzone.txt"));

  // Sorted without regard to case, which is why vocaltrack comes before ZZZZ; plain byte order
  // would put it last. The unzip comparison depends on this order, the Python one does not.
  const QStringList top = {"BackingTrack.MP3", "Canzone.txt", "LIRICA.LRC", "vocaltrack.MP3",
                           "ZZZZ.MID"};
  // The outside tools are optional: where one is not installed, its check is skipped and the test
  // can still pass.
  if (const QString unzip = QStandardPaths::findExecutable("unzip"); !unzip.isEmpty()) {
    QProcess p;
    p.start(unzip, {"-Z1", out});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), top);
  }
  if (const QString python = QStandardPaths::findExecutable("python3"); !python.isEmpty()) {
    QProcess p;
    p.start(python, {"-m", "zipfile", "-l", out});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString listing = QString::fromUtf8(p.readAllStandardOutput());
    // The newline before and the blank after make the whole name match, so a member with a folder
    // in front of it would not count. A header line comes first in the listing, so even the first
    // member follows a newline.
    for (const QString& name : top)
      EXPECT_TRUE(listing.contains("\n" + name + " ")) << listing.toStdString();
    EXPECT_FALSE(listing.contains('/')) << listing.toStdString();
  }
}

// The command line's facts go in from memory, in place of a file of that name, and the
// progress still counts only what is written.
TEST_F(PackageBuildTest, AMemberMadeInMemoryReplacesTheFolderFileOfItsName) {
  // Much larger than its replacement, so that counting it by mistake would show in the total.
  ASSERT_TRUE(putFile(tmpk_ + "/Canzone.txt", QByteArray(50000, 'o')));
  PackageBuild build;
  build.folder = tmpk_;
  build.output = root_ + QStringLiteral("/Canzone.KPX");
  build.extraMembers = {{"Canzone.txt", "new facts\r\n"}};
  zip::Progress last;
  build.progress = [&](const zip::Progress& p) { last = p; };
  QString error;
  ASSERT_TRUE(buildPackage(build, &error)) << error.toStdString();
  // The two tracks plus the 11 bytes of "new facts\r\n" make 50011; the 50000 bytes of the
  // replaced file must not be in it.
  EXPECT_EQ(last.allTotal, 30000 + 20000 + 11);
  EXPECT_EQ(last.overallPercent(), 100);
  ASSERT_TRUE(Decrypt(build.output, root_ + QStringLiteral("/TMPK2")).extracted);
  EXPECT_EQ(fileBytes(root_ + "/TMPK2/Canzone.txt"), QByteArray("new facts\r\n"));
}

TEST_F(PackageBuildTest, ABuildThatCannotBeDoneSaysWhyAndReplacesNothing) {
  const QString out = root_ + QStringLiteral("/Canzone.KPX");
  ASSERT_TRUE(putFile(out, "the old package"));
  const QString empty = root_ + QStringLiteral("/empty");
  ASSERT_TRUE(QDir().mkpath(empty));
  struct Row {
    const char* what;
    QString folder, output;
    const char* errorHas;
  };
  // The first two rows fail on the folder to be packed, the last two on the place to write to.
  // Each error must contain the given words, so that it names its own cause.
  for (const Row& row :
       {Row{"an empty folder", empty, out, "no file"},
        Row{"a missing folder", root_ + "/missing", out, "missing"},
        Row{"onto a folder", tmpk_, empty, "is a folder"},
        Row{"into a missing folder", tmpk_, root_ + "/nowhere/x.KPX", "does not exist"}}) {
    PackageBuild build;
    build.folder = row.folder;
    build.output = row.output;
    QString error;
    EXPECT_FALSE(buildPackage(build, &error)) << row.what;
    EXPECT_TRUE(error.contains(QLatin1String(row.errorHas)))
        << row.what << ": " << error.toStdString();
    // Checked after each failure, also where the output was another path.
    EXPECT_EQ(fileBytes(out), QByteArray("the old package")) << row.what;
  }
  // The whole tree is compared, so a half-written package left behind or a newly made "nowhere"
  // folder would fail here.
  EXPECT_EQ(treeUnder(root_), (std::set<QString>{"Canzone.KPX", "empty", "TMPK",
                                                 "TMPK/BackingTrack.MP3", "TMPK/vocaltrack.MP3"}));
}

}  // namespace
}  // namespace quorvel::package
