/*
 * Checks the path helpers against tables of literal cases and against real entries planted on
 * disk. A bad table row is reported by EXPECT and the rows after it still run, while planting
 * steps use ASSERT because the later checks mean nothing without the files. The tests share no
 * state: those that need the disk make their own QTemporaryDir, which removes its folder when the
 * test returns.
 */
#include "appdata/file_names.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "odd_files.h"
#include "window/context/player_state.h"

using namespace quorvel;

TEST(FileNames, GetFileNameSplitsAtLastSeparatorOfEitherKind) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"song.kar", "song.kar"},
      {"C:\\Songs\\Pop\\song.kar", "song.kar"},
      {"/home/me/songs/song.mp3", "song.mp3"},
      {"mixed/dir\\sub/x.wav", "x.wav"},
      {"dir\\", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFileName(c.path), QString(c.name)) << c.path;
}

TEST(FileNames, RppAppendsSeparatorOnlyWhenMissing) {
  EXPECT_EQ(RPP("/opt/quorvel"), "/opt/quorvel/");
  EXPECT_EQ(RPP("/opt/quorvel/"), "/opt/quorvel/");
  EXPECT_EQ(RPP("C:\\Quorvel\\"), "C:\\Quorvel\\");
  EXPECT_EQ(RPP(""), "/");
}

TEST(FileNames, FileExistsAndEsisteFileOnFilesFoldersAndHiddenNames) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString plain = dir.filePath("song.mid");
  const QString hidden = dir.filePath(".hidden.mid");
  for (const QString& p : {plain, hidden}) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  // A name an old tool wrote in Latin-1 is found by its bytes.
  const QString latin1 = fileNameFromLocal(localFileName(dir.path()) + "/caf\xE9.mid");
  ASSERT_TRUE(quorvel::testing::writeRaw(latin1, "MThd"));
  ASSERT_TRUE(QFile::link(plain, dir.filePath("link.mid")));
  ASSERT_TRUE(QFile::link(dir.filePath("folder"), dir.filePath("folderlink")));
  ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("dangling.mid")));

  // The two checks part only on the hidden name, which FileExists denies and EsisteFile accepts. A
  // link counts as what it points to: true for link.mid, false for one leading to a folder or to
  // nothing.
  struct Case {
    QString name;
    bool fileExists, esisteFile;
  } cases[] = {
      {plain, true, true},
      {hidden, false, true},
      {dir.filePath("folder"), false, false},
      {dir.filePath("missing.mid"), false, false},
      {QString(), false, false},
      {latin1, true, true},
      {dir.filePath("link.mid"), true, true},
      {dir.filePath("folderlink"), false, false},
      {dir.filePath("dangling.mid"), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(c.name), c.fileExists) << qPrintable(c.name);
    EXPECT_EQ(EsisteFile(c.name), c.esisteFile) << qPrintable(c.name);
  }
  quorvel::testing::removeRawEntries(dir.path());
}

TEST(FileNames, FindNoCaseMatchesExistingEntryAndKeepsNameOtherwise) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile f(dir.filePath("Chorium.sf2"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  EXPECT_EQ(findNoCase(dir.path(), "chorium.SF2"), dir.filePath("Chorium.sf2"));
  // With no such entry the wanted name is still joined to the folder, so the caller gets a usable
  // path for a file yet to be made.
  EXPECT_EQ(findNoCase(dir.path(), "config.krn"), dir.filePath("config.krn"));
}

TEST(SongKindTest, ByExtensionWithoutRegardToCase) {
  // Only the last extension counts, so a.mid.mp3 is Audio. Without a dot the kinds differ: midi
  // falls to Audio, but x/kpx is still a Package.
  struct Case {
    const char* path;
    SongKind kind;
  } cases[] = {
      {"a.mid", SongKind::Midi},  {"a.MIDI", SongKind::Midi},   {"a.midi", SongKind::Midi},
      {"a.Kar", SongKind::Midi},  {"a.KPX", SongKind::Package}, {"a.kpx", SongKind::Package},
      {"a.wav", SongKind::Audio}, {"a.mp3", SongKind::Audio},   {"a.mid.mp3", SongKind::Audio},
      {"midi", SongKind::Audio},  {"x/kpx", SongKind::Package}, {"a.kar.bak", SongKind::Audio},
  };
  for (const auto& c : cases) EXPECT_EQ(songKind(c.path), c.kind) << c.path;
}
