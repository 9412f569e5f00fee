// Unsaved takes and mixes moved out of TKKK and the application folder into TAKES, on real
// files: what moves, where, under which name, and what stays when it cannot move.
#include "appdata/take_rescue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace quorvel {
namespace {

// The one-digit month, day, hour part and seconds show that the folder stamp is zero-padded: 4
// January 2027, 21:03:07 must come out as "2027-01-04 21-03-07", with dashes in the time because a
// colon is not allowed in every file system's names.
const QDateTime kNow(QDate(2027, 1, 4), QTime(21, 3, 7));

// Each test gets a fresh temporary folder as the application folder, with an empty TKKK inside it.
// QTemporaryDir deletes the whole tree when the fixture is destroyed, so no test sees another's
// files.
class TakeRescue : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(app()).mkpath(QStringLiteral("TKKK")));
  }
  QString app() const { return dir.path(); }
  QString tkkk() const { return dir.filePath(QStringLiteral("TKKK")); }
  void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT_TRUE leaves this helper only, not the calling test, and needs a void return type. The
    // parent folder must already exist, because opening a file does not create it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(bytes);
  }
  QByteArray read(const QString& path) {
    QFile f(path);
    // The marker text keeps a file that is gone apart from one that is there but empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // A finished take: both captures in TKKK and the mixdown beside the program.
  void plantTake() {
    write(tkkk() + "/BackingTrack.WAV", "backing");
    write(tkkk() + "/vocaltrack.wav", "voice");
    write(app() + "/LiveTrack.wav", "mix");
  }
  QTemporaryDir dir;
};

TEST_F(TakeRescue, AnUnsavedTakeAndItsMixMoveToAFolderNamedAfterTheSongAndTheTime) {
  // The folder name is the song's file name without its last extension, then the stamp. In the
  // third case the characters : * ? and \x01 each become one underscore, so a:b*c? plus \x01 gives
  // a_b_c__. Leading dots are dropped, since they would hide the folder.
  struct Case {
    const char* what;
    QString song;
    const char* folder;
  } cases[] = {
      {"a song's file", "/songs/Fra Martino.kar", "Fra Martino 2027-01-04 21-03-07"},
      {"dots in the name", "/songs/Mr. Blue.v2.mp3", "Mr. Blue.v2 2027-01-04 21-03-07"},
      {"characters no folder name takes", "/s/a:b*c?\x01.wav", "a_b_c__ 2027-01-04 21-03-07"},
      {"a hidden name", "/s/...x.kar", "x 2027-01-04 21-03-07"},
      {"no song (the digital recorder)", "", "Registrazione 2027-01-04 21-03-07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts without TAKES, so the rescue has to create both levels of folder.
    QDir(app() + "/TAKES").removeRecursively();
    plantTake();
    ASSERT_TRUE(markUnsaved(tkkk(), c.song));
    const Rescue r = rescueUnsaved(app(), tkkk(), kNow);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.folder, app() + "/TAKES/" + c.folder);
    // The comparison includes order and letter case: the captures from TKKK come first, then the
    // mix from the application folder.
    EXPECT_EQ(r.files, (QStringList{"BackingTrack.WAV", "vocaltrack.wav", "LiveTrack.wav"}));
    EXPECT_EQ(read(r.folder + "/BackingTrack.WAV"), "backing");
    EXPECT_EQ(read(r.folder + "/vocaltrack.wav"), "voice");
    EXPECT_EQ(read(r.folder + "/LiveTrack.wav"), "mix");
    EXPECT_TRUE(QDir(tkkk()).isEmpty()) << "the mark goes with the files";
    EXPECT_FALSE(QFile::exists(app() + "/LiveTrack.wav"));
    EXPECT_FALSE(isUnsaved(tkkk()));
    const QString said = rescueMessage(r);
    EXPECT_TRUE(said.contains(r.folder)) << said.toStdString();
  }
}

TEST_F(TakeRescue, NothingMovesUnlessUnsaved) {
  plantTake();
  // All the files are present here, so it is the mark that decides, not what lies in TKKK.
  EXPECT_TRUE(rescueUnsaved(app(), tkkk(), kNow).folder.isEmpty()) << "never marked";
  ASSERT_TRUE(markUnsaved(tkkk(), "/s/a.kar"));
  markSaved(tkkk());
  EXPECT_TRUE(rescueUnsaved(app(), tkkk(), kNow).folder.isEmpty()) << "saved";
  EXPECT_EQ(read(tkkk() + "/vocaltrack.wav"), "voice");
  EXPECT_FALSE(QFileInfo::exists(app() + "/TAKES"));

  // Marked, but nothing was written: no empty folder, and the mark is done with.
  QDir(tkkk()).removeRecursively();
  QDir().mkpath(tkkk());
  // The mix lies outside TKKK, so clearing that folder leaves it behind, and it would still count
  // as something to rescue.
  QFile::remove(app() + "/LiveTrack.wav");
  ASSERT_TRUE(markUnsaved(tkkk(), "/s/a.kar"));
  const Rescue r = rescueUnsaved(app(), tkkk(), kNow);
  EXPECT_TRUE(r.folder.isEmpty());
  EXPECT_TRUE(rescueMessage(r).isEmpty());
  EXPECT_FALSE(isUnsaved(tkkk()));
}

TEST_F(TakeRescue, TwoRescuesInTheSameSecondGetTwoFolders) {
  QStringList folders;
  for (int i = 0; i < 2; ++i) {
    plantTake();
    ASSERT_TRUE(markUnsaved(tkkk(), "/s/a.kar"));
    // The clock value and song are the same both times, so the second rescue finds its name taken
    // and adds " (2)" instead of mixing two takes in one folder.
    folders << QFileInfo(rescueUnsaved(app(), tkkk(), kNow).folder).fileName();
  }
  EXPECT_EQ(folders, (QStringList{"a 2027-01-04 21-03-07", "a 2027-01-04 21-03-07 (2)"}));
}

TEST_F(TakeRescue, ALinkInTkkkIsLeftWhereItIsAndItsTargetUntouched) {
  write(app() + "/outside.wav", "not the take's");
  write(tkkk() + "/vocaltrack.wav", "voice");
  ASSERT_TRUE(QFile::link(app() + "/outside.wav", tkkk() + "/link.wav"));
  ASSERT_TRUE(markUnsaved(tkkk(), "/s/a.kar"));
  const Rescue r = rescueUnsaved(app(), tkkk(), kNow);
  // No mix was planted, so this also shows that a take without one is rescued with just the files
  // it has.
  EXPECT_EQ(r.files, QStringList{"vocaltrack.wav"});
  EXPECT_TRUE(QFileInfo(tkkk() + "/link.wav").isSymLink());
  EXPECT_EQ(read(app() + "/outside.wav"), "not the take's");
}

// When the files cannot move, they stay, and so does the mark: the caller keeps them too.
TEST_F(TakeRescue, ATakeThatCannotMoveStaysWhereItIsAndSaysWhy) {
  plantTake();
  ASSERT_TRUE(markUnsaved(tkkk(), "/s/a.kar"));
  // A plain file called TAKES prevents a folder of that name for any user, whereas removed write
  // permission would not stop root.
  write(app() + "/TAKES", "a file where the folder goes");
  const Rescue r = rescueUnsaved(app(), tkkk(), kNow);
  EXPECT_TRUE(r.keepTemp());
  EXPECT_TRUE(r.files.isEmpty());
  EXPECT_EQ(read(tkkk() + "/vocaltrack.wav"), "voice");
  EXPECT_EQ(read(app() + "/LiveTrack.wav"), "mix");
  EXPECT_TRUE(isUnsaved(tkkk()));
  const QString said = rescueMessage(r);
  EXPECT_TRUE(said.contains("non può essere spostata")) << said.toStdString();
  EXPECT_TRUE(said.contains("restano")) << said.toStdString();
}

// A TKKK kept on another file system (a stand-in under /dev/shm here) is copied whole, then
// deleted.
TEST_F(TakeRescue, ATakeOnAnotherFileSystemIsCopiedThenRemoved) {
  struct stat a {
  }, b{};
  QTemporaryDir elsewhere(QStringLiteral("/dev/shm/quorvel-rescue-XXXXXX"));
  // The rename system call cannot cross file systems, so the copy is exercised only if the two
  // device numbers differ. If they are equal, or either folder cannot be examined, the test is
  // skipped rather than passed without proving anything.
  if (!elsewhere.isValid() || ::stat(qPrintable(app()), &a) != 0 ||
      ::stat(qPrintable(elsewhere.path()), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system here";
  const QString standIn = elsewhere.path();
  // 3 << 20 is 3,145,728 bytes, enough for a copy that stops after a first small block to show up
  // in the comparison below.
  write(standIn + "/vocaltrack.wav", QByteArray(3 << 20, 'v'));
  ASSERT_TRUE(markUnsaved(standIn, "/s/a.kar"));
  const Rescue r = rescueUnsaved(app(), standIn, kNow);
  EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
  EXPECT_EQ(read(r.folder + "/vocaltrack.wav"), QByteArray(3 << 20, 'v'));
  EXPECT_TRUE(QDir(standIn).isEmpty());
}

}  // namespace
}  // namespace quorvel
