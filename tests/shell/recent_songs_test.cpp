// The recent songs list and its file: newest first, each song once, ten at most, kept
// across starts, and a list file that cannot be read never written over.
#include "shell/recent_songs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "common/input_file.h"

namespace quorvel {
namespace {

// Gives a marker instead of empty bytes when the file cannot be opened, so a comparison never
// takes a missing file for an empty one.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Replaces what the file held. The bytes may still be buffered when the count is compared; they
// are flushed as f is closed on return.
bool writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// GoogleTest builds a new fixture for each test, so every test begins with an empty folder, which
// is removed again with its contents when the fixture goes.
class RecentSongsTest : public ::testing::Test {
 protected:
  QString listFile() const { return dir.filePath(kRecentSongsFile); }
  QTemporaryDir dir;
};

TEST_F(RecentSongsTest, AddsNewestFirstOnceEachAndKeepsTen) {
  struct Case {
    const char* what;
    std::vector<const char*> added;
    QStringList expected;
  } cases[] = {
      {"newest first", {"/s/a.kar", "/s/b.mid"}, {"/s/b.mid", "/s/a.kar"}},
      {"a song loaded again moves to the front, once",
       {"/s/a.kar", "/s/b.mid", "/s/c.mp3", "/s/a.kar"},
       {"/s/a.kar", "/s/c.mp3", "/s/b.mid"}},
      {"the same file by another spelling of its path",
       {"/s/a.kar", "/s/x/../a.kar", "/s//./a.kar"},
       {"/s/a.kar"}},
      {"names differing only in case are two files",
       {"/s/A.kar", "/s/a.kar"},
       {"/s/a.kar", "/s/A.kar"}},
      {"an empty path is no song", {"/s/a.kar", ""}, {"/s/a.kar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder, so the list of the case before has to go, or load() would begin
    // with its songs.
    QFile::remove(listFile());
    RecentSongs list(listFile());
    // load(), add() and remove() return a text to show the user; an empty one means there is
    // nothing to report.
    ASSERT_TRUE(list.load().isEmpty());
    // For the second case the list grows as a, then b a, then c b a; adding a again takes it from
    // the end and puts it in front: a c b. Paths are stored in their shortest spelling, so
    // "/s//./a.kar" counts as "/s/a.kar".
    for (const char* p : c.added) EXPECT_TRUE(list.add(QString::fromUtf8(p)).isEmpty());
    EXPECT_EQ(list.songs(), c.expected);
    RecentSongs again(listFile());
    EXPECT_TRUE(again.load().isEmpty());
    EXPECT_EQ(again.songs(), c.expected) << "as read back at the next start";
  }

  // The file still holds /s/a.kar from the last case. Twelve songs are put before it, so it falls
  // out together with song1 and song2, and song12 down to song3 are the ten that remain.
  RecentSongs list(listFile());
  list.load();
  for (int i = 1; i <= 12; ++i) list.add(QStringLiteral("/s/song%1.kar").arg(i));
  ASSERT_EQ(list.songs().size(), RecentSongs::kMaxSongs);
  EXPECT_EQ(list.songs().first(), "/s/song12.kar");
  EXPECT_EQ(list.songs().last(), "/s/song3.kar");
  // The last path ends with a line break too, so the breaks count the songs.
  EXPECT_EQ(readAll(listFile()).count('\n'), 10);
}

TEST_F(RecentSongsTest, TheFileIsOnePathALineAndNamesKeepTheirBytes) {
  RecentSongs list(listFile());
  ASSERT_TRUE(list.load().isEmpty()) << "a missing file is an empty list";
  EXPECT_TRUE(list.songs().isEmpty());
  EXPECT_FALSE(QFile::exists(listFile())) << "nothing written until a song is added";

  // A Latin-1 name from an old tool, a UTF-8 one, and one whose name has a line break.
  const QString latin1 = fileNameFromLocal("/s/caf\xe9.kar");
  // A file of one path a line cannot hold this name, so it is absent from the bytes below and from
  // the list read back.
  list.add(QStringLiteral("/s/two\nlines.kar"));
  list.add(QStringLiteral("/s/Canción.mid"));
  list.add(latin1);
  // The byte e9 alone is not valid UTF-8, so it survives only if the list writes a name's local
  // bytes and does not encode the QString again. The newest song, added last, comes first.
  EXPECT_EQ(readAll(listFile()), QByteArray("/s/caf\xe9.kar\n/s/Canci\xc3\xb3n.mid\n"));
  RecentSongs again(listFile());
  again.load();
  EXPECT_EQ(again.songs(), (QStringList{latin1, QStringLiteral("/s/Canción.mid")}));
  EXPECT_EQ(localFileName(again.songs().first()), QByteArray("/s/caf\xe9.kar"));

  // Removing writes the file too; removing what is not there writes nothing.
  EXPECT_TRUE(again.remove(latin1).isEmpty());
  EXPECT_EQ(readAll(listFile()), QByteArray("/s/Canci\xc3\xb3n.mid\n"));
  EXPECT_TRUE(again.remove(QStringLiteral("/s/none.kar")).isEmpty());
  EXPECT_EQ(again.songs(), QStringList{QStringLiteral("/s/Canción.mid")});
}

TEST_F(RecentSongsTest, ALineThatIsNoSongPathIsPassedOver) {
  static const char raw[] =
      "/s/a.kar\r\n"      // written on Windows
      "\n"                // empty
      "relative/b.kar\n"  // no absolute path
      "/s/a.kar\n"        // a repeat
      "/s/nul\0.kar\n"    // no name has a NUL
      "   \n"
      "/s/c.mid";  // no line end before the next
  // The length comes from the array, since a count up to the first NUL would stop inside the fifth
  // line; minus one leaves out the literal's own terminator.
  QByteArray bytes(raw, sizeof raw - 1);
  // Each piece begins with the line break, so the first one also ends "/s/c.mid".
  for (int i = 0; i < 12; ++i) bytes += "\n/s/more" + QByteArray::number(i) + ".kar";
  ASSERT_TRUE(writeAll(listFile(), bytes));
  RecentSongs list(listFile());
  EXPECT_TRUE(list.load().isEmpty());
  // The first line loses its carriage return and the later repeat is dropped, so raw gives two
  // songs. With more0 to more7 that makes ten, and more8 to more11 are cut: reading keeps the top
  // of the file, where the newest songs stand.
  ASSERT_EQ(list.songs().size(), RecentSongs::kMaxSongs);
  EXPECT_EQ(list.songs()[0], "/s/a.kar");
  EXPECT_EQ(list.songs()[1], "/s/c.mid");
  EXPECT_EQ(list.songs()[2], "/s/more0.kar");
}

TEST_F(RecentSongsTest, AListFileThatCannotBeReadSaysWhyAndIsLeftAsItIs) {
  struct Case {
    const char* what;
    std::function<bool(const QString&)> make;
    const char* says;
  } cases[] = {
      {"a folder", [](const QString& p) { return QDir().mkdir(p); }, "is a folder"},
      {"a FIFO", [](const QString& p) { return ::mkfifo(localFileName(p).constData(), 0600) == 0; },
       "FIFO"},
      {"larger than any list",
       [](const QString& p) { return writeAll(p, QByteArray(2 << 20, '/')); }, "too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case, so that its whole content can be compared at the end.
    QTemporaryDir d;
    const QString file = d.filePath(kRecentSongsFile);
    ASSERT_TRUE(c.make(file));
    // Opening a FIFO to read would block until something writes to it, so only a regular file is
    // read here. load() has to find out the kind of file before reading, for the same reason.
    const bool regular = QFileInfo(file).isFile();
    const QByteArray before = regular ? readAll(file) : QByteArray();
    RecentSongs list(file);
    const QString why = list.load();
    EXPECT_TRUE(why.contains(QLatin1String(c.says))) << why.toStdString();
    EXPECT_TRUE(list.songs().isEmpty());
    // The program goes on with the list in memory; the file keeps what it had.
    EXPECT_FALSE(list.add(QStringLiteral("/s/a.kar")).isEmpty());
    EXPECT_EQ(list.songs(), QStringList{QStringLiteral("/s/a.kar")});
    if (regular) {
      EXPECT_EQ(readAll(file), before);
    }
    // QDir::System is needed for the FIFO to be listed at all, and QDir::Hidden would show a
    // temporary file with a dot name.
    EXPECT_EQ(QDir(d.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                       QDir::System),
              QStringList{kRecentSongsFile})
        << "no temporary file left beside it";
  }
}

// Written at every load: a link in its place, to a list or to nothing yet, is never written
// through. It is said once, and the list lives in memory for the run.
TEST_F(RecentSongsTest, ALinkInPlaceOfTheListIsLeftAloneAndTheListKeptInMemory) {
  struct Case {
    const char* what;
    bool targetExists;
  } cases[] = {{"a link to another list", true}, {"a link to a file not there yet", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir d;
    const QString target = d.filePath(QStringLiteral("elsewhere.txt"));
    if (c.targetExists) {
      ASSERT_TRUE(writeAll(target, "/s/old.kar\n"));
    }
    const QString file = d.filePath(kRecentSongsFile);
    ASSERT_TRUE(QFile::link(target, file));
    RecentSongs list(file);
    // Reading does follow the link, so an existing target's song enters the list, and a link to
    // nothing counts as an empty list. Only writing is refused, from the first add() on.
    EXPECT_TRUE(list.load().isEmpty());
    const QString why = list.add(QStringLiteral("/s/a.kar"));
    EXPECT_TRUE(why.contains(QLatin1String("symbolic link"))) << why.toStdString();
    EXPECT_TRUE(list.add(QStringLiteral("/s/b.kar")).isEmpty()) << "said once";
    QStringList expected{QStringLiteral("/s/b.kar"), QStringLiteral("/s/a.kar")};
    if (c.targetExists) expected << QStringLiteral("/s/old.kar");
    EXPECT_EQ(list.songs(), expected);
    // Renaming a new file over the list would have put a regular file where the link was.
    EXPECT_EQ(QFileInfo(file).symLinkTarget(), target);
    EXPECT_EQ(QFileInfo::exists(target), c.targetExists);
    if (c.targetExists) {
      EXPECT_EQ(readAll(target), "/s/old.kar\n");
    }
    // A link whose target does not exist is listed only with QDir::System, which the second case
    // needs.
    QStringList left = QDir(d.path()).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    left.removeAll(QStringLiteral("elsewhere.txt"));
    EXPECT_EQ(left, QStringList{kRecentSongsFile}) << "no temporary file left beside it";
  }
}

TEST_F(RecentSongsTest, AFailedWriteSaysWhyAndTheListGoesOn) {
  // The folder is missing and is not made by the list, so the write fails for any user, which a
  // test by file permissions would not ensure for root. Loading still succeeds, as for any missing
  // file.
  const QString gone = dir.filePath(QStringLiteral("no such folder/") + kRecentSongsFile);
  RecentSongs list(gone);
  EXPECT_TRUE(list.load().isEmpty());
  const QString why = list.add(QStringLiteral("/s/a.kar"));
  EXPECT_TRUE(why.contains(QLatin1String("cannot write"))) << why.toStdString();
  EXPECT_EQ(list.songs(), QStringList{QStringLiteral("/s/a.kar")});
}

}  // namespace
}  // namespace quorvel
